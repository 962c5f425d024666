// The fast forms of the bicubic drawing. Every sum is the reference's sum, term by term in the same
// order (floating-point additions do not reassociate), so the pixels are the reference's; the gain
// comes from doing each piece of work once and from vector lanes:
// - a matrix that neither turns nor shears is separable: the horizontal taps and weights of each
//   target column are made once, each source row is filtered across once into a row of four
//   floats per target column (kept in a ring of four rows), and each target row mixes four of them;
// - any other matrix samples pixel by pixel, with the four channels of a tap in one vector.
// The kernels are plain loops over bytes and floats that the compiler vectorises (-O3), each with
// a table of variants (baseline and AVX2) chosen under the processor's feature mask. Contraction
// into fused multiply-adds is off for this file (CMakeLists.txt), which would round differently.
#include <QPointF>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "frame/kernel_variants.h"
#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/bicubic_common.h"

namespace zorvik {

static_assert(std::endian::native == std::endian::little,
              "the kernels read the channels of a pixel as bytes b, g, r, a");

namespace {
using namespace bicubic_detail;

// A draw after the shrinking pass: the premultiplied source, the target rectangle it may touch and
// the numbers of the per-pixel rule.
struct Warp {
    QImage source;
    QTransform inverse;
    int left = 0, right = 0, top = 0, bottom = 0;  // target pixels, half-open
    int sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;        // source pixels the taps may read
    float w = 0, h = 0, ox = 0, oy = 0;
    const uint8_t* bits = nullptr;
    qsizetype stride = 0;

    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(bits + stride * y);
    }
};

bool PrepareWarp(QSize targetSize, const QImage& sourceImage, const QRectF& sourceRect,
                 const QTransform& toTarget, Warp& warp) {
    if (targetSize.isEmpty() || sourceImage.isNull() || sourceRect.isEmpty() ||
        !toTarget.isInvertible()) {
        return false;
    }
    QImage source = AsPremultiplied(sourceImage);
    QRectF rect = sourceRect;
    QTransform map = toTarget;
    const double kx = std::hypot(map.m11(), map.m12()), ky = std::hypot(map.m21(), map.m22());
    if (kx < 1.0 || ky < 1.0) {
        const int w = std::max(1, static_cast<int>(std::ceil(rect.width() * std::min(kx, 1.0))));
        const int h = std::max(1, static_cast<int>(std::ceil(rect.height() * std::min(ky, 1.0))));
        source = ResizeBicubic(source, rect, QSize(w, h), QSizeF(w, h));
        map = QTransform(rect.width() / w, 0, 0, rect.height() / h, 0, 0) * map;
        rect = QRectF(0, 0, w, h);
    }
    const QRectF bounds = map.mapRect(QRectF(0, 0, rect.width(), rect.height()));
    if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.right()) ||
        !std::isfinite(bounds.top()) || !std::isfinite(bounds.bottom())) {
        return false;
    }
    auto targetColumn = [&](double v) {
        return static_cast<int>(std::clamp(v, 0.0, double(targetSize.width())));
    };
    auto targetRow = [&](double v) {
        return static_cast<int>(std::clamp(v, 0.0, double(targetSize.height())));
    };
    warp.inverse = map.inverted();
    warp.left = targetColumn(std::floor(bounds.left()));
    warp.right = targetColumn(std::ceil(bounds.right()));
    warp.top = targetRow(std::floor(bounds.top()));
    warp.bottom = targetRow(std::ceil(bounds.bottom()));
    PixelBounds(rect.x(), rect.width(), source.width(), warp.sx0, warp.sx1);
    PixelBounds(rect.y(), rect.height(), source.height(), warp.sy0, warp.sy1);
    warp.w = static_cast<float>(rect.width());
    warp.h = static_cast<float>(rect.height());
    warp.ox = static_cast<float>(rect.x()) - 0.5f;
    warp.oy = static_cast<float>(rect.y()) - 0.5f;
    warp.source = std::move(source);
    warp.bits = warp.source.constBits();
    warp.stride = warp.source.bytesPerLine();
    return warp.left < warp.right && warp.top < warp.bottom;
}

inline uint32_t PackLanes(const float* s) {  // lanes b, g, r, a
    return PackPremultiplied(s[3], s[2], s[1], s[0]);
}

// --- Separable matrices ----------------------------------------------------------------------

// The channels of `count` pixels as floats, four per pixel (b, g, r, a).
ZORVIK_KERNEL_BODY void ChannelsToFloatsBody(const uint32_t* in, int count, float* out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(in);
    for (int i = 0; i < 4 * count; ++i) {
        out[i] = static_cast<float>(bytes[i]);
    }
}

// One source row (as floats) filtered across: four floats per target column in [first, end), each
// column's four taps `index` (clamped source columns, counted from the row's first) with their
// weights.
ZORVIK_KERNEL_BODY void FilterAcrossBody(const float* in, const int* index, const float* weight,
                                         int first, int end, float* out) {
    for (int c = first; c < end; ++c) {
        const int* i = index + 4 * c;
        const float* w = weight + 4 * c;
        float line[4] = {0, 0, 0, 0};
        for (int m = 0; m < 4; ++m) {
            const float* p = in + 4 * i[m];
            for (int l = 0; l < 4; ++l) {
                line[l] += w[m] * p[l];
            }
        }
        for (int l = 0; l < 4; ++l) {
            out[4 * c + l] = line[l];
        }
    }
}

// Four filtered rows mixed down with the row weights, over the floats [first, end).
ZORVIK_KERNEL_BODY void MixDownBody(const float* r0, const float* r1, const float* r2,
                                    const float* r3, const float* wy, int first, int end,
                                    float* out) {
    for (int i = first; i < end; ++i) {
        float sum = 0.0f;
        sum += wy[0] * r0[i];
        sum += wy[1] * r1[i];
        sum += wy[2] * r2[i];
        sum += wy[3] * r3[i];
        out[i] = sum;
    }
}

// --- Any other matrix ------------------------------------------------------------------------

// The bicubic sample between source pixels (ix, iy) and (ix + 1, iy + 1) at fractions (tx, ty),
// from the source's channels as floats (`channels`, the rows sy0..sy1 of the columns sx0..sx1).
inline uint32_t Sample(const Warp& warp, const float* channels, int ix, int iy, float tx,
                       float ty) {
    float wx[4], wy[4];
    CubicWeights(tx, wx);
    CubicWeights(ty, wy);
    const int width = warp.sx1 - warp.sx0 + 1;
    int columns[4];
    for (int m = 0; m < 4; ++m) {
        columns[m] = 4 * (std::clamp(ix - 1 + m, warp.sx0, warp.sx1) - warp.sx0);
    }
    float line[4][4];
    for (int k = 0; k < 4; ++k) {
        const float* in = channels + 4 * static_cast<size_t>(width) *
                                         (std::clamp(iy - 1 + k, warp.sy0, warp.sy1) - warp.sy0);
        for (int l = 0; l < 4; ++l) {
            line[k][l] = 0.0f;
        }
        for (int m = 0; m < 4; ++m) {
            const float* p = in + columns[m];
            for (int l = 0; l < 4; ++l) {
                line[k][l] += wx[m] * p[l];
            }
        }
    }
    float sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
            sum[l] += wy[k] * line[k][l];
        }
    }
    return PackLanes(sum);
}

// One target row pixel by pixel, as the reference walks it. Returns whether a pixel is drawn.
ZORVIK_KERNEL_BODY bool SampleRowBody(const Warp& warp, const float* channels, int py,
                                      uint32_t* samples, uint8_t* drawn) {
    const QPointF start = warp.inverse.map(QPointF(warp.left + 0.5, py + 0.5));
    float u = static_cast<float>(start.x()), v = static_cast<float>(start.y());
    const float du = static_cast<float>(warp.inverse.m11()),
                dv = static_cast<float>(warp.inverse.m12());
    bool any = false;
    for (int c = 0, n = warp.right - warp.left; c < n; ++c, u += du, v += dv) {
        drawn[c] = 0;
        if (u < 0.0f || v < 0.0f || u >= warp.w || v >= warp.h) {
            continue;
        }
        const float fx = warp.ox + u, fy = warp.oy + v;
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
        if (tx == 0.0f && ty == 0.0f) {  // on a source pixel: the kernel is (0, 1, 0, 0)
            samples[c] =
                warp.Row(std::clamp(iy, warp.sy0, warp.sy1))[std::clamp(ix, warp.sx0, warp.sx1)];
        } else {
            samples[c] = Sample(warp, channels, ix, iy, tx, ty);
        }
        drawn[c] = 1;
        any = true;
    }
    return any;
}

constinit CKernelTable kChannelsToFloats =
    BaselineAndAvx2<ChannelsToFloatsBody>("BicubicChannelsToFloats");
constinit CKernelTable kFilterAcross = BaselineAndAvx2<FilterAcrossBody>("BicubicFilterAcross");
constinit CKernelTable kMixDown = BaselineAndAvx2<MixDownBody>("BicubicMixDown");
constinit CKernelTable kSampleRow = BaselineAndAvx2<SampleRowBody>("BicubicSampleRow");
// The working rows of one draw, kept for the next (engine thread only, so one set per thread).
struct Scratch {
    std::vector<uint32_t> samples;
    std::vector<uint8_t> drawn;
    std::vector<float> channels;  // the source as floats (pixel by pixel) or one row (separable)
    std::vector<int> index, raw;
    std::vector<float> weight, mixed;
    std::vector<uint8_t> inside, onPixel;
    std::vector<float> ring[4];
    int ringRow[4] = {-1, -1, -1, -1};
};

// The source pixels the taps may read (rows sy0..sy1, columns sx0..sx1) as floats.
const float* SourceChannels(const Warp& warp, std::vector<float>& channels) {
    const int width = warp.sx1 - warp.sx0 + 1;
    channels.resize(4 * static_cast<size_t>(width) * (warp.sy1 - warp.sy0 + 1));
    for (int y = warp.sy0; y <= warp.sy1; ++y) {
        kChannelsToFloats.Chosen()(warp.Row(y) + warp.sx0, width,
                                   &channels[4 * static_cast<size_t>(width) * (y - warp.sy0)]);
    }
    return channels.data();
}

// Walks the target rows of `warp` and hands each row with a drawn pixel to `sink` (py, samples,
// drawn), samples and flags for the columns left .. right - 1.
template <typename Sink>
void WarpRows(const Warp& warp, Sink&& sink) {
    thread_local Scratch s;
    const int n = warp.right - warp.left;
    s.samples.resize(n);
    s.drawn.resize(n);
    const QTransform& inverse = warp.inverse;
    if (inverse.type() > QTransform::TxScale) {
        const float* channels = SourceChannels(warp, s.channels);
        for (int py = warp.top; py < warp.bottom; ++py) {
            if (kSampleRow.Chosen()(warp, channels, py, s.samples.data(), s.drawn.data())) {
                sink(py, s.samples.data(), s.drawn.data());
            }
        }
        return;
    }

    // The target columns: where u falls (accumulated as the reference does), their taps (counted
    // from column sx0) and weights. Columns outside the picture read column sx0 with no weight.
    s.index.assign(4 * static_cast<size_t>(n), 0);
    s.weight.assign(4 * static_cast<size_t>(n), 0.0f);
    s.raw.assign(n, warp.sx0);
    s.inside.assign(n, 0);
    s.onPixel.assign(n, 0);
    s.mixed.resize(4 * static_cast<size_t>(n));
    const float u0 = static_cast<float>(inverse.map(QPointF(warp.left + 0.5, warp.top + 0.5)).x());
    const float du = static_cast<float>(inverse.m11());
    int first = n, end = 0;
    bool allOnPixel = true;
    float u = u0;
    for (int c = 0; c < n; ++c, u += du) {
        if (u < 0.0f || u >= warp.w) {
            continue;
        }
        const float fx = warp.ox + u;
        const int ix = static_cast<int>(std::floor(fx));
        const float tx = fx - static_cast<float>(ix);
        CubicWeights(tx, &s.weight[4 * static_cast<size_t>(c)]);
        for (int m = 0; m < 4; ++m) {
            s.index[4 * static_cast<size_t>(c) + m] =
                std::clamp(ix - 1 + m, warp.sx0, warp.sx1) - warp.sx0;
        }
        s.raw[c] = std::clamp(ix, warp.sx0, warp.sx1);
        s.inside[c] = 1;
        s.onPixel[c] = tx == 0.0f;
        allOnPixel = allOnPixel && tx == 0.0f;
        first = std::min(first, c);
        end = c + 1;
    }
    if (first >= end) {
        return;
    }
    for (int k = 0; k < 4; ++k) {
        s.ring[k].resize(4 * static_cast<size_t>(n));
        s.ringRow[k] = -1;
    }
    const int width = warp.sx1 - warp.sx0 + 1;
    // The filtered row of source row `y`, from the ring or made into a slot none of `needed` holds.
    auto filtered = [&](int y, const int(&needed)[4]) -> const float* {
        for (int k = 0; k < 4; ++k) {
            if (s.ringRow[k] == y) {
                return s.ring[k].data();
            }
        }
        int slot = 0;
        while (std::find(std::begin(needed), std::end(needed), s.ringRow[slot]) !=
               std::end(needed)) {
            ++slot;
        }
        s.channels.resize(4 * static_cast<size_t>(width));
        kChannelsToFloats.Chosen()(warp.Row(y) + warp.sx0, width, s.channels.data());
        kFilterAcross.Chosen()(s.channels.data(), s.index.data(), s.weight.data(), first, end,
                               s.ring[slot].data());
        s.ringRow[slot] = y;
        return s.ring[slot].data();
    };

    std::vector<float> wholeSource;  // only for a row that does not start where the first did
    for (int py = warp.top; py < warp.bottom; ++py) {
        const QPointF start = inverse.map(QPointF(warp.left + 0.5, py + 0.5));
        if (static_cast<float>(start.x()) != u0) {  // not the columns above: walk it as it is
            const float* channels =
                wholeSource.empty() ? SourceChannels(warp, wholeSource) : wholeSource.data();
            if (kSampleRow.Chosen()(warp, channels, py, s.samples.data(), s.drawn.data())) {
                sink(py, s.samples.data(), s.drawn.data());
            }
            continue;
        }
        const float v = static_cast<float>(start.y());
        if (v < 0.0f || v >= warp.h) {
            continue;
        }
        const float fy = warp.oy + v;
        const int iy = static_cast<int>(std::floor(fy));
        const float ty = fy - static_cast<float>(iy);
        const uint32_t* rawRow = warp.Row(std::clamp(iy, warp.sy0, warp.sy1));
        for (int c = 0; c < n; ++c) {
            s.drawn[c] = s.inside[c];
        }
        if (ty == 0.0f && allOnPixel) {  // every drawn pixel lies on a source pixel
            for (int c = first; c < end; ++c) {
                s.samples[c] = rawRow[s.raw[c]];
            }
            sink(py, s.samples.data(), s.drawn.data());
            continue;
        }
        float wy[4];
        CubicWeights(ty, wy);
        int rows[4];
        for (int k = 0; k < 4; ++k) {
            rows[k] = std::clamp(iy - 1 + k, warp.sy0, warp.sy1);
        }
        const float* across[4];
        for (int k = 0; k < 4; ++k) {
            across[k] = filtered(rows[k], rows);
        }
        kMixDown.Chosen()(across[0], across[1], across[2], across[3], wy, 4 * first, 4 * end,
                          s.mixed.data());
        for (int c = first; c < end; ++c) {
            s.samples[c] = ty == 0.0f && s.onPixel[c]
                               ? rawRow[s.raw[c]]
                               : PackLanes(&s.mixed[4 * static_cast<size_t>(c)]);
        }
        sink(py, s.samples.data(), s.drawn.data());
    }
}

// Source-over of `count` samples into `out` where drawn, without branches: SourceOver's sum is
// exact for an opaque sample too (nothing of the target is kept), so only a clear sample, which
// leaves the target as it is, needs its own choice.
template <bool kScaled>
ZORVIK_KERNEL_BODY void BlendRowAs(uint32_t* out, const uint32_t* samples, const uint8_t* drawn,
                                   int count, uint32_t alphaScale, uint32_t opaque) {
    for (int c = 0; c < count; ++c) {
        uint32_t source = samples[c];
        if constexpr (kScaled) {
            source = ScaleLanes(source & 0x00ff00ffu, alphaScale) |
                     (ScaleLanes((source >> 8) & 0x00ff00ffu, alphaScale) << 8);
        }
        const uint32_t target = out[c];
        const uint32_t alpha = source >> 24;
        const uint32_t keep = 255 - alpha;
        const uint32_t over = source + (KeepLanes(target & 0x00ff00ffu, keep) |
                                        (KeepLanes((target >> 8) & 0x00ff00ffu, keep) << 8));
        const uint32_t blended = (alpha == 0 ? target : over) | opaque;
        out[c] = drawn[c] != 0 ? blended : target;
    }
}

ZORVIK_KERNEL_BODY void BlendRowBody(uint32_t* out, const uint32_t* samples, const uint8_t* drawn,
                                     int count, uint32_t alphaScale, uint32_t opaque) {
    if (alphaScale < 256) {
        BlendRowAs<true>(out, samples, drawn, count, alphaScale, opaque);
    } else {
        BlendRowAs<false>(out, samples, drawn, count, alphaScale, opaque);
    }
}

constinit CKernelTable kBlendRow = BaselineAndAvx2<BlendRowBody>("BicubicBlendRow");

uint32_t AlphaScale(float opacity) {
    return static_cast<uint32_t>(opacity * 256.0f + 0.5f);
}

uint32_t OpaqueBits(const QImage& target) {
    return target.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
}
}  // namespace

std::vector<KernelDescription> BicubicKernels() {
    return {kChannelsToFloats.Describe(), kFilterAcross.Describe(), kMixDown.Describe(),
            kSampleRow.Describe(), kBlendRow.Describe()};
}

QImage ResizeBicubic(const QImage& sourceImage, const QRectF& rect, QSize size, QSizeF extent) {
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        return result;
    }
    if (sourceImage.isNull() || rect.isEmpty() || extent.isEmpty()) {
        result.fill(0u);
        return result;
    }
    const QImage source = AsPremultiplied(sourceImage);
    int x0, x1, y0, y1;
    PixelBounds(rect.x(), rect.width(), source.width(), x0, x1);
    PixelBounds(rect.y(), rect.height(), source.height(), y0, y1);
    const AxisTaps tx = MakeTaps(rect.x(), rect.width(), size.width(), extent.width(), x0, x1);
    const AxisTaps ty = MakeTaps(rect.y(), rect.height(), size.height(), extent.height(), y0, y1);

    // Horizontal pass over the rows the vertical taps need, four floats (b, g, r, a) per pixel.
    const int rows = y1 - y0 + 1;
    const int width = size.width();
    std::vector<float> horizontal(static_cast<size_t>(rows) * width * 4);
    for (int row = 0; row < rows; ++row) {
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(y0 + row));
        float* out = &horizontal[static_cast<size_t>(row) * width * 4];
        for (int i = 0; i < width; ++i) {
            const float* w = &tx.weights[static_cast<size_t>(i) * tx.count];
            const auto* p = reinterpret_cast<const uint8_t*>(in + tx.first[i]);
            const int n = std::min(tx.count, x1 - tx.first[i] + 1);
            float sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < n; ++k) {
                for (int l = 0; l < 4; ++l) {
                    sum[l] += w[k] * static_cast<float>(p[4 * k + l]);
                }
            }
            for (int l = 0; l < 4; ++l) {
                out[4 * i + l] = sum[l];
            }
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
            const float c = coverX[static_cast<size_t>(i)] * coverY[static_cast<size_t>(j)];
            const float* s = &sums[4 * static_cast<size_t>(i)];
            out[i] = PackPremultiplied(c * s[3], c * s[2], c * s[1], c * s[0]);
        }
    }
    return result;
}

void DrawBicubic(QImage& target, const QImage& source, const QRectF& sourceRect,
                 const QTransform& toTarget, float opacity) {
    Warp warp;
    if (target.isNull() || opacity <= 0.0f ||
        !PrepareWarp(target.size(), source, sourceRect, toTarget, warp)) {
        return;
    }
    const uint32_t alphaScale = AlphaScale(opacity);
    const uint32_t opaque = OpaqueBits(target);
    const int left = warp.left, n = warp.right - warp.left;
    WarpRows(warp, [&](int py, const uint32_t* samples, const uint8_t* drawn) {
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(py)) + left;
        kBlendRow.Chosen()(out, samples, drawn, n, alphaScale, opaque);
    });
}

void RenderBicubic(BicubicLayer& layer, QSize targetSize, const QImage& source,
                   const QRectF& sourceRect, const QTransform& toTarget) {
    layer.targetSize = targetSize;
    layer.area = QRect();
    layer.pixels.clear();
    layer.drawn.clear();
    Warp warp;
    if (!PrepareWarp(targetSize, source, sourceRect, toTarget, warp)) {
        return;
    }
    const int n = warp.right - warp.left;
    layer.area = QRect(warp.left, warp.top, n, warp.bottom - warp.top);
    const size_t count = static_cast<size_t>(n) * layer.area.height();
    layer.pixels.assign(count, 0u);
    layer.drawn.assign(count, 0);
    WarpRows(warp, [&](int py, const uint32_t* samples, const uint8_t* drawn) {
        const size_t at = static_cast<size_t>(py - warp.top) * n;
        std::memcpy(&layer.pixels[at], samples, sizeof(uint32_t) * n);
        std::memcpy(&layer.drawn[at], drawn, n);
    });
    layer.opaqueRuns.assign(static_cast<size_t>(layer.area.height()), {0, 0});
    for (int row = 0; row < layer.area.height(); ++row) {
        const size_t at = static_cast<size_t>(row) * n;
        std::pair<int, int>& longest = layer.opaqueRuns[static_cast<size_t>(row)];
        for (int c = 0; c < n;) {
            if (layer.drawn[at + c] == 0 || (layer.pixels[at + c] >> 24) != 255) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < n && layer.drawn[at + c] != 0 && (layer.pixels[at + c] >> 24) == 255) {
                ++c;
            }
            if (c - first > longest.second - longest.first) {
                longest = {first, c};
            }
        }
    }
}

void BlendBicubicLayer(QImage& target, const BicubicLayer& layer, float opacity) {
    if (target.isNull() || opacity <= 0.0f || layer.area.isEmpty() ||
        target.size() != layer.targetSize) {
        return;
    }
    const uint32_t alphaScale = AlphaScale(opacity);
    const uint32_t opaque = OpaqueBits(target);
    const int n = layer.area.width();
    const auto blend = kBlendRow.Chosen();
    for (int row = 0; row < layer.area.height(); ++row) {
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(layer.area.top() + row)) +
                    layer.area.left();
        const size_t at = static_cast<size_t>(row) * n;
        const auto [first, end] = alphaScale >= 256 && !layer.opaqueRuns.empty()
                                      ? layer.opaqueRuns[static_cast<size_t>(row)]
                                      : std::pair<int, int>{0, 0};
        if (first == end) {
            blend(out, &layer.pixels[at], &layer.drawn[at], n, alphaScale, opaque);
            continue;
        }
        blend(out, &layer.pixels[at], &layer.drawn[at], first, alphaScale, opaque);
        std::memcpy(out + first, &layer.pixels[at + first], sizeof(uint32_t) * (end - first));
        blend(out + end, &layer.pixels[at + end], &layer.drawn[at + end], n - end, alphaScale,
              opaque);
    }
}

}  // namespace zorvik
