/*
 * Resamples pictures one pixel at a time, in two operations that share their weights and packing.
 * The resize filters the source rows across into floats, then combines those rows down into each
 * result row. The draw maps each target pixel back through the inverse matrix, samples the source
 * there and blends the sample in, calling the resize first when the matrix shrinks the picture.
 * Both clamp their reads to the pixels the source rectangle touches, so neighbours outside it
 * never bleed in.
 */
#include "zorvik/engine/draw/bicubic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zorvik/engine/draw/bicubic_common.h"

namespace zorvik {

namespace {
using namespace bicubic_detail;

// The bicubic sample between source pixels (ix, iy) and (ix + 1, iy + 1) at fractions (tx, ty),
// taps clamped to the columns sx0..sx1 and the rows of `rows` (which start at row sy0).
uint32_t SampleBicubic(const uint32_t* const* rows, int sx0, int sx1, int sy0, int sy1, int ix,
                       int iy, float tx, float ty) {
    // Four taps per axis: a fraction of 0.5 gives the weights -0.0625, 0.5625, 0.5625, -0.0625,
    // which add up to 1.
    float wx[4], wy[4];
    CubicWeights(tx, wx);
    CubicWeights(ty, wy);
    int columns[4];
    for (int m = 0; m < 4; ++m) {
        columns[m] = std::clamp(ix - 1 + m, sx0, sx1);
    }
    float sum[4] = {0, 0, 0, 0};  // a, r, g, b
    for (int k = 0; k < 4; ++k) {
        // Past an edge the border row repeats: with sy0 = 2 and iy = 2 the first tap asks for row
        // 1 and gets row 2, which is rows[0].
        const uint32_t* in = rows[std::clamp(iy - 1 + k, sy0, sy1) - sy0];
        float line[4] = {0, 0, 0, 0};
        for (int m = 0; m < 4; ++m) {
            const uint32_t p = in[columns[m]];
            line[0] += wx[m] * static_cast<float>(p >> 24);
            line[1] += wx[m] * static_cast<float>((p >> 16) & 0xff);
            line[2] += wx[m] * static_cast<float>((p >> 8) & 0xff);
            line[3] += wx[m] * static_cast<float>(p & 0xff);
        }
        for (int c = 0; c < 4; ++c) {
            sum[c] += wy[k] * line[c];
        }
    }
    // The negative weights can push a sum below 0 or above 255, or a colour above its alpha;
    // packing clamps alpha to 0..255 and each colour to alpha.
    return PackPremultiplied(sum[0], sum[1], sum[2], sum[3]);
}

}  // namespace

QImage ResizeBicubicReference(const QImage& sourceImage, const QRectF& rect, QSize size,
                              QSizeF extent) {
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        return result;
    }
    // Nothing to sample still gives a picture of the asked size, fully transparent. The test also
    // keeps MakeTaps from dividing by a zero extent.
    if (sourceImage.isNull() || rect.isEmpty() || extent.isEmpty()) {
        result.fill(0u);
        return result;
    }
    const QImage source = AsPremultiplied(sourceImage);
    int x0, x1, y0, y1;
    PixelBounds(rect.x(), rect.width(), source.width(), x0, x1);
    PixelBounds(rect.y(), rect.height(), source.height(), y0, y1);
    // Taking 100 source pixels to an extent of 25 gives a scale of 4, a support of 8 pixels on
    // each side and 17 taps; when growing, the support stays 2 and there are 5 taps.
    const AxisTaps tx = MakeTaps(rect.x(), rect.width(), size.width(), extent.width(), x0, x1);
    const AxisTaps ty = MakeTaps(rect.y(), rect.height(), size.height(), extent.height(), y0, y1);

    // Horizontal pass over the rows the vertical taps need, into premultiplied floats.
    const int rows = y1 - y0 + 1;
    const int width = size.width();
    std::vector<float> horizontal(static_cast<size_t>(rows) * width * 4);
    for (int row = 0; row < rows; ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(y0 + row));
        float* out = &horizontal[static_cast<size_t>(row) * width * 4];
        for (int i = 0; i < width; ++i) {
            const float* w = &tx.weights[static_cast<size_t>(i) * tx.count];
            const uint32_t* p = in + tx.first[i];
            // When the rectangle is narrower than the tap count, the slots run past x1. Their
            // weights are 0, and stopping at x1 keeps the read inside the row.
            const int n = std::min(tx.count, x1 - tx.first[i] + 1);
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < n; ++k) {
                const uint32_t px = p[k];
                a += w[k] * float(px >> 24);
                r += w[k] * float((px >> 16) & 0xff);
                g += w[k] * float((px >> 8) & 0xff);
                b += w[k] * float(px & 0xff);
            }
            out[4 * i] = a;
            out[4 * i + 1] = r;
            out[4 * i + 2] = g;
            out[4 * i + 3] = b;
        }
    }
    // Vertical pass. Pixels the extent covers in part keep that part (premultiplied).
    const std::vector<float> coverX = Coverage(width, extent.width());
    const std::vector<float> coverY = Coverage(size.height(), extent.height());
    std::vector<float> sums(static_cast<size_t>(width) * 4);
    for (int j = 0; j < size.height(); ++j) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const float* w = &ty.weights[static_cast<size_t>(j) * ty.count];
        for (int k = 0; k < ty.count; ++k) {
            const int row = ty.first[j] + k - y0;
            if (w[k] == 0.0f || row < 0 || row >= rows) {
                continue;
            }
            const float* in = &horizontal[static_cast<size_t>(row) * width * 4];
            for (int i = 0; i < width * 4; ++i) {
                sums[i] += w[k] * in[i];
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(result.scanLine(j));
        for (int i = 0; i < width; ++i) {
            // An extent of 2.5 covers four columns by 1, 1, 0.5 and 0. Scaling alpha and colours
            // alike keeps the pixel premultiplied.
            const float c = coverX[static_cast<size_t>(i)] * coverY[static_cast<size_t>(j)];
            out[i] = PackPremultiplied(c * sums[4 * i], c * sums[4 * i + 1], c * sums[4 * i + 2],
                                       c * sums[4 * i + 3]);
        }
    }
    return result;
}

void DrawBicubicReference(QImage& target, const QImage& sourceImage, const QRectF& sourceRect,
                          const QTransform& toTarget, float opacity) {
    if (target.isNull() || sourceImage.isNull() || sourceRect.isEmpty() || opacity <= 0.0f ||
        !toTarget.isInvertible()) {
        return;
    }
    QImage source = AsPremultiplied(sourceImage);
    QRectF rect = sourceRect;
    QTransform map = toTarget;
    // Shrinking: filter down first so that the 4 x 4 kernel below never skips source pixels.
    const double kx = std::hypot(map.m11(), map.m12()), ky = std::hypot(map.m21(), map.m22());
    // A 100 x 80 rectangle drawn at scales 0.25 and 0.5 is first resized to 25 x 40. Scaling by 4
    // and 2 ahead of the old matrix then makes up for it, so the picture lands in the same place.
    // An axis that does not shrink keeps its length, rounded up to whole pixels.
    if (kx < 1.0 || ky < 1.0) {
        const int w = std::max(1, static_cast<int>(std::ceil(rect.width() * std::min(kx, 1.0))));
        const int h = std::max(1, static_cast<int>(std::ceil(rect.height() * std::min(ky, 1.0))));
        source = ResizeBicubicReference(source, rect, QSize(w, h), QSizeF(w, h));
        map = QTransform(rect.width() / w, 0, 0, rect.height() / h, 0, 0) * map;
        rect = QRectF(0, 0, w, h);
    }
    const QTransform inverse = map.inverted();
    const QRectF bounds = map.mapRect(QRectF(0, 0, rect.width(), rect.height()));
    if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.right()) ||
        !std::isfinite(bounds.top()) || !std::isfinite(bounds.bottom())) {
        return;
    }
    // Clamped while still a double, because converting a value outside the range of int is
    // undefined.
    auto targetColumn = [&](double v) {
        return static_cast<int>(std::clamp(v, 0.0, double(target.width())));
    };
    auto targetRow = [&](double v) {
        return static_cast<int>(std::clamp(v, 0.0, double(target.height())));
    };
    const int left = targetColumn(std::floor(bounds.left())),
              right = targetColumn(std::ceil(bounds.right()));
    const int top = targetRow(std::floor(bounds.top())),
              bottom = targetRow(std::ceil(bounds.bottom()));
    int sx0, sx1, sy0, sy1;
    PixelBounds(rect.x(), rect.width(), source.width(), sx0, sx1);
    PixelBounds(rect.y(), rect.height(), source.height(), sy0, sy1);
    const float w = static_cast<float>(rect.width()), h = static_cast<float>(rect.height());
    // The half pixel makes whole numbers fall on pixel centres: with rect.x() = 0, u = 2.5 becomes
    // 2.0, exactly pixel 2, and u = 2.75 lies a quarter of the way to pixel 3.
    const float ox = static_cast<float>(rect.x()) - 0.5f, oy = static_cast<float>(rect.y()) - 0.5f;
    // Opacity 1 gives 256, at which SourceOver skips the scaling; 0.5 gives 128.
    const uint32_t alphaScale = static_cast<uint32_t>(opacity * 256.0f + 0.5f);
    const uint32_t opaque = target.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
    std::vector<const uint32_t*> rows(static_cast<size_t>(sy1 - sy0 + 1));
    for (int row = sy0; row <= sy1; ++row) {
        rows[static_cast<size_t>(row - sy0)] =
            reinterpret_cast<const uint32_t*>(source.constScanLine(row));
    }

    for (int py = top; py < bottom; ++py) {
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(py));
        // Each row starts afresh from the matrix, so the rounding errors of the float steps do not
        // build up from row to row.
        const QPointF start = inverse.map(QPointF(left + 0.5, py + 0.5));
        float u = static_cast<float>(start.x()), v = static_cast<float>(start.y());
        const float du = static_cast<float>(inverse.m11()), dv = static_cast<float>(inverse.m12());
        for (int px = left; px < right; ++px, u += du, v += dv) {
            // The loops cover the upright box around the picture, so a turned picture leaves
            // corners to skip. The far edges are excluded.
            if (u < 0.0f || v < 0.0f || u >= w || v >= h) {
                continue;
            }
            const float fx = ox + u, fy = oy + v;
            const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
            const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
            uint32_t s;
            if (tx == 0.0f && ty == 0.0f) {  // on a source pixel: the kernel is (0, 1, 0, 0)
                s = rows[static_cast<size_t>(std::clamp(iy, sy0, sy1) - sy0)]
                        [std::clamp(ix, sx0, sx1)];
            } else {
                s = SampleBicubic(rows.data(), sx0, sx1, sy0, sy1, ix, iy, tx, ty);
            }
            out[px] = SourceOver(s, out[px], alphaScale) | opaque;
        }
    }
}

}  // namespace zorvik
