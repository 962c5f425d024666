// High-quality bicubic resampling (Keys cubic convolution, a = -0.5) on premultiplied 32-bit
// pictures. When a picture shrinks, the kernel is widened by the reduction factor, so that every
// source pixel contributes (no aliasing); when it grows, the plain 4 x 4 kernel interpolates.
//
// Each operation has a plain reference form (one sample at a time, as the rule reads) and the fast
// form the program uses. The fast forms compute the same sums in the same order, so their pixels
// equal the reference's: separable where the matrix neither turns nor shears (the weights of every
// target column and row made once, the source rows filtered once across), the rest placing eight
// target rows at once and sampling only the target pixels the picture covers, with the channels
// of a pixel side by side in vector lanes.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/kernel_variants.h"

namespace zorvik {

// Resamples `sourceRect` of `source` (Format_RGB32 or Format_ARGB32_Premultiplied) so that it
// covers the rectangle (0, 0, extent) of a new ARGB32_Premultiplied picture of `size` pixels.
// Pixels past the extent stay empty (transparent); a pixel the extent ends in keeps the covered
// part of its colour and alpha.
QImage ResizeBicubic(const QImage& source, const QRectF& sourceRect, QSize size, QSizeF extent);
QImage ResizeBicubicReference(const QImage& source, const QRectF& sourceRect, QSize size,
                              QSizeF extent);

// Draws `sourceRect` of `source` through `toTarget`, which maps the destination rectangle (0, 0,
// sourceRect's size) onto `target` (Format_RGB32 or Format_ARGB32_Premultiplied), source-over with
// `opacity` (0..1). A target pixel is drawn when its centre falls inside the destination rectangle.
void DrawBicubic(QImage& target, const QImage& source, const QRectF& sourceRect,
                 const QTransform& toTarget, float opacity);
void DrawBicubicReference(QImage& target, const QImage& source, const QRectF& sourceRect,
                          const QTransform& toTarget, float opacity);

// A picture drawn through a matrix onto a target of some size but not blended yet: the sample
// that DrawBicubic blends into each target pixel of `area`, before opacity, and whether that
// pixel is drawn at all. Blending it gives what DrawBicubic gives, pixel for pixel.
struct BicubicLayer {
    QSize targetSize;
    QRect area;                    // target pixels, clipped to the target
    std::vector<uint32_t> pixels;  // premultiplied samples, row by row over `area`
    // Per row, the run [first, end) of columns of `area` drawn (where the pixels' centres fall
    // inside the picture: one run, as a row crosses the picture once), and the longest run of
    // opaque samples within it: at full opacity they replace the target's pixels, which a copy
    // does.
    std::vector<std::pair<int, int>> drawn;
    std::vector<std::pair<int, int>> opaqueRuns;
};

// The kernels of the fast forms, each with its variants and the one in force.
std::vector<KernelDescription> BicubicKernels();

// Makes `layer` for a target of `targetSize` (empty when DrawBicubic would draw nothing whatever
// the opacity).
void RenderBicubic(BicubicLayer& layer, QSize targetSize, const QImage& source,
                   const QRectF& sourceRect, const QTransform& toTarget);
// Blends `layer` into `target` (of the layer's target size) with `opacity` (0..1).
void BlendBicubicLayer(QImage& target, const BicubicLayer& layer, float opacity);

}  // namespace zorvik
