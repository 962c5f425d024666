// SkinImage: one picture of the skin, bound by name to an entry of skin.cfg and loaded at a scale.
#pragma once

#include <QImage>
#include <QRegion>
#include <string>

namespace zorvik {

struct SkinImage {
    std::string name;      // element name looked up in skin.cfg
    std::string filePath;  // UTF-8: the skins folder followed by the entry's file name
    bool found = false;
    QImage bitmap;  // premultiplied ARGB32; null (0 x 0) when the file cannot be loaded
    double width = 0, height = 0, x = 0, y = 0;

    // Binds the record to the first occurrence of `name` in the configuration text (a plain,
    // case-sensitive substring search).
    void Bind(const std::string& configText, const std::string& pictureFolder);

    // Loads the picture file, scales offset and size, and resamples the picture once unless both
    // scales are exactly 1.
    void Load(double scaleX, double scaleY);

    // Replaces the picture file and resamples it to the record's current size.
    void Replace(const std::string& path);

    // True when the picture was found and window point (px, py) lies on one of its fully opaque
    // pixels.
    bool HitTest(int px, int py) const;
};

// Rounds up; a negative value gives 0.
int CeilNonNegative(double value);

// The pixels of (0, 0, area) whose alpha in `image` is 255; a pixel outside the picture cannot be
// read and counts as opaque.
QRegion OpaqueRegion(const QImage& image, QSize area);

// A premultiplied ARGB32 picture of ceil(width) x ceil(height) pixels holding `source` drawn into
// (0, 0, width, height) with bicubic resampling and source-copy compositing.
QImage RescalePicture(const QImage& source, double width, double height);

}  // namespace zorvik
