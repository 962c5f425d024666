// A picture drawn by QPainter onto a clear premultiplied picture of the target's size, kept as
// what it left there: blending that with the raster engine's own source-over (RasterSourceOver)
// gives the pixels QPainter gives drawing on the target itself wherever the drawing touched a pixel
// once (QPainter blends every span of a fill, a text or a picture by that rule). Engine thread
// only.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace zorvik {

// Premultiplied pixels, row by row over `area` (target pixels; empty when nothing was left).
struct PremultipliedLayer {
    QRect area;
    std::vector<uint32_t> pixels;
};

// The clear premultiplied picture a layer is painted on, and what it left read back. A painter on
// the prepared picture draws exactly as it would on the target (same size and resolution).
class CLayerCanvas {
public:
    // A picture of the target's size and resolution whose `area` is clear (other pixels are what
    // earlier drawings left). Null when it cannot be made.
    QImage& Prepare(const QImage& target, const QRect& area);
    // Copies the pixels that are not clear within `area` (the smallest rectangle holding them)
    // into `layer`, reusing its memory.
    void Read(const QRect& area, PremultipliedLayer& layer) const;

private:
    QImage m_picture;
};

// Blends `layer` onto `target` (Format_RGB32 or Format_ARGB32_Premultiplied, of the size the
// layer was made for).
void BlendPremultipliedLayer(QImage& target, const PremultipliedLayer& layer);

}  // namespace zorvik
