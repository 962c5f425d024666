// Scaling a part of a picture onto a rectangle of another, without turning it, on the calling
// thread. The pixels are those of Qt's raster engine for QPainter::drawImage(targetRect, source,
// sourceRect) with SmoothPixmapTransform and CompositionMode_Source on a painter without other
// state, which the reference form draws through QPainter (whose raster engine may hand rows to
// Qt's own thread pool): the part of the source that lies outside the picture is cut off together
// with its share of the target rectangle; a part of the target's size is copied at the source's
// rounded offset; any other is interpolated bilinearly in 16.16 fixed point with 8-bit weights
// (vertically, then across), and when it shrinks more than twice across, the runs of pixels that
// Qt's vector path takes (eight at a time where the processor has AVX2, else four) get 4-bit
// weights as there. The target pixels from the rounded start to the rounded end of the target
// rectangle are written; the others keep their value.
#pragma once

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <vector>

namespace zorvik {

// The working rows of a draw, kept by a caller that scales every frame.
struct ImageScaleScratch {
    std::vector<int32_t> left, right;  // per target column: its two source columns
    std::vector<uint32_t> weight;      // and the right one's weight
    std::vector<uint8_t> fourBit;      // 1 where the weight has 4 bits
    std::vector<uint32_t> columns;     // a row pair mixed vertically
};

// `target` and `source` are Format_RGB32 or Format_ARGB32_Premultiplied pictures (other formats
// go through the reference form).
void ScaleImage(QImage& target, const QRectF& targetRect, const QImage& source,
                const QRectF& sourceRect);
void ScaleImage(QImage& target, const QRectF& targetRect, const QImage& source,
                const QRectF& sourceRect, ImageScaleScratch& scratch);
void ScaleImageReference(QImage& target, const QRectF& targetRect, const QImage& source,
                         const QRectF& sourceRect);

}  // namespace zorvik
