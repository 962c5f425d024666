// High-quality bicubic resampling (Keys cubic convolution, a = -0.5) on premultiplied 32-bit
// pictures. When a picture shrinks, the kernel is widened by the reduction factor, so that every
// source pixel contributes (no aliasing); when it grows, the plain 4 x 4 kernel interpolates.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

// Resamples `sourceRect` of `source` (Format_RGB32 or Format_ARGB32_Premultiplied) so that it
// covers the rectangle (0, 0, extent) of a new ARGB32_Premultiplied picture of `size` pixels.
// Pixels past the extent stay empty (transparent); a pixel the extent ends in keeps the covered
// part of its colour and alpha.
QImage ResizeBicubic(const QImage& source, const QRectF& sourceRect, QSize size, QSizeF extent);

// Draws `sourceRect` of `source` through `toTarget`, which maps the destination rectangle (0, 0,
// sourceRect's size) onto `target` (Format_RGB32 or Format_ARGB32_Premultiplied), source-over with
// `opacity` (0..1). A target pixel is drawn when its centre falls inside the destination rectangle.
void DrawBicubic(QImage& target, const QImage& source, const QRectF& sourceRect,
                 const QTransform& toTarget, float opacity);
