// The fast forms of the bicubic drawing. Every sum is the reference's sum, term by term in the same
// order (floating-point additions do not reassociate), so the pixels are the reference's; the gain
// comes from doing each piece of work once, only where the picture lies, and from vector lanes:
// - a matrix that neither turns nor shears is separable: the horizontal taps and weights of each
//   target column are made once, each source row is filtered across once into a row of four
//   floats per target column (kept in a ring of four rows), and each target row mixes four of them;
// - any other matrix places the pixels of eight target rows at once (a row in each lane: its
//   walk through the picture, taps and weights), then sums each pixel's taps over the run of
//   columns the picture covers, with the four channels of a tap in one vector, and packs eight
//   pixels at once.
// The kernels are plain loops over bytes and floats, and over the compiler's vector types where
// the lanes must hold pixels or rows (the vectoriser does not find those by itself), each with a
// table of variants (baseline and AVX2) chosen under the processor's feature mask. Contraction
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

void ResizeInto(QImage& result, const QImage& source, const QRectF& rect, QSize size,
                QSizeF extent);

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
        // The shrunk picture is kept for the next draw, which fills it again in place.
        thread_local QImage shrunk;
        ResizeInto(shrunk, source, rect, QSize(w, h), QSizeF(w, h));
        source = shrunk;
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
//
// A matrix that turns or shears walks each target row through the picture at a slant, so every
// target pixel has its own taps and weights. The rows go in blocks of kBlockRows, side by side in
// the vector lanes: first the places of the block's pixels (each lane accumulates its row's u and
// v column by column, the reference's additions in the reference's order, then the taps and the
// weights of each pixel), then row by row, over the columns where the picture lies only, the
// sixteen taps of each pixel with its four channels in one vector. The taps read a float copy of
// the source with a border that repeats its edges, so no tap needs a clamp.

constexpr int kBlockRows = 8;
// The border of the padded source. A pixel's column (row) is clamped to within two pixels of the
// source's edges, where every tap reads the edge pixel anyway; its taps then reach three past it.
constexpr int kPad = 3;

// The rows of a block in vector lanes (the compiler's vector types: plain arithmetic, lane by
// lane, for any instruction set), and the masks their comparisons give.
using RowFloats = float __attribute__((vector_size(4 * kBlockRows)));
using RowInts = int32_t __attribute__((vector_size(4 * kBlockRows)));

template <typename Vector>
inline void Store(void* at, const Vector& v) {
    std::memcpy(at, &v, sizeof v);
}

// The numbers of the per-pixel rule for a turned matrix.
struct TurnedGeometry {
    float w = 0, h = 0, ox = 0, oy = 0, du = 0, dv = 0;
    int lowX = 0, highX = 0, lowY = 0, highY = 0;  // the clamp of a pixel's column and row
    int originX = 0, originY = 0;                  // the source column and row of padded (0, 0)
    int paddedWidth = 0;                           // pixels per padded row
};

// The places of the pixels of one block, for column c and lane r at c * kBlockRows + r: the float
// index of the top-left tap in the padded source and whether the pixel lies on a source pixel (no
// fraction, where the reference copies that pixel: -1, else 0); the four weights across and the
// four down at (4 * c + m) * kBlockRows + r.
struct BlockPlaces {
    std::vector<int32_t> tap, onPixel;
    std::vector<float> across, down;
    int first[kBlockRows] = {}, end[kBlockRows] = {};  // per lane, the columns inside the picture
};

// One source row into a padded row: the row's pixels as floats (b, g, r, a) after kPad copies
// of its first pixel, then kPad copies of its last.
ZORVIK_KERNEL_BODY void PadRowBody(const uint32_t* in, int count, float* out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(in);
    float* body = out + 4 * kPad;
    for (int i = 0; i < 4 * count; ++i) {
        body[i] = static_cast<float>(bytes[i]);
    }
    for (int p = 0; p < kPad; ++p) {
        for (int l = 0; l < 4; ++l) {
            out[4 * p + l] = body[l];
            body[4 * (count + p) + l] = body[4 * (count - 1) + l];
        }
    }
}

// The places of a block whose rows start at (u0[r], v0[r]), over `columns` columns. Each lane
// follows the reference's walk of its row: the same float additions, comparisons and weights.
ZORVIK_KERNEL_BODY void PlaceBlockBody(const TurnedGeometry& g, const float* u0, const float* v0,
                                       int columns, int32_t* tap, int32_t* onPixel, float* across,
                                       float* down, int* first, int* end) {
    RowFloats u, v;
    std::memcpy(&u, u0, sizeof u);
    std::memcpy(&v, v0, sizeof v);
    // Every lane of a vector plus a number is that number (exactly, as no number here is -0).
    const RowFloats zero = {}, w = zero + g.w, h = zero + g.h;
    const RowInts none = {}, lowX = none + g.lowX, highX = none + g.highX, lowY = none + g.lowY,
                  highY = none + g.highY;
    RowInts lo = none + columns, hi = none;
    for (int c = 0; c < columns; ++c) {
        const RowInts inside = ~((u < zero) | (v < zero) | (u >= w) | (v >= h));
        // A pixel outside is placed at the origin: its place is never read.
        const RowFloats fx = inside ? g.ox + u : zero, fy = inside ? g.oy + v : zero;
        // floor: truncation, then one down where that went up.
        RowInts ix = __builtin_convertvector(fx, RowInts);
        RowInts iy = __builtin_convertvector(fy, RowInts);
        ix += fx < __builtin_convertvector(ix, RowFloats);  // a true lane is -1
        iy += fy < __builtin_convertvector(iy, RowFloats);
        const RowFloats tx = fx - __builtin_convertvector(ix, RowFloats);
        const RowFloats ty = fy - __builtin_convertvector(iy, RowFloats);
        RowFloats wx[4], wy[4];
        CubicWeights(tx, wx);
        CubicWeights(ty, wy);
        for (int m = 0; m < 4; ++m) {
            Store(across + (4 * c + m) * kBlockRows, wx[m]);
            Store(down + (4 * c + m) * kBlockRows, wy[m]);
        }
        ix = ix < lowX ? lowX : (ix > highX ? highX : ix);
        iy = iy < lowY ? lowY : (iy > highY ? highY : iy);
        Store(tap + c * kBlockRows,
              4 * ((iy - 1 - g.originY) * g.paddedWidth + (ix - 1 - g.originX)));
        Store(onPixel + c * kBlockRows, (tx == zero) & (ty == zero));
        const RowInts column = none + c;
        lo = inside & (column < lo) ? column : lo;
        hi = inside ? column + 1 : hi;
        u += g.du;
        v += g.dv;
    }
    for (int r = 0; r < kBlockRows; ++r) {
        first[r] = lo[r];
        end[r] = hi[r];
    }
}

inline uint32_t PackChannels(const float* p) {  // exact small integers b, g, r, a
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The four channels of a pixel (b, g, r, a) in the lanes of one vector: the compiler's vector
// type, so that a tap is one load, one multiply and one add whatever the instruction set.
using Channels = float __attribute__((vector_size(16)));

inline Channels LoadChannels(const float* p) {
    Channels v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The reference's sums for one pixel whose top-left tap is `p`: the rows of taps across, then
// down, each lane one channel.
ZORVIK_KERNEL_BODY void SumTaps(const float* p, int rowFloats, const float* wx, const float* wy,
                                float* out) {
    Channels sum = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const float* row = p + k * rowFloats;
        Channels line = {0, 0, 0, 0};
        for (int m = 0; m < 4; ++m) {
            line += wx[m] * LoadChannels(row + 4 * m);
        }
        sum += wy[k] * line;
    }
    std::memcpy(out, &sum, sizeof sum);
}

// The sums of lane `lane` of a placed block over the columns [first, end), channel by channel:
// sums[l * columns + column] for the channels b, g, r, a (l = 0 .. 3); a pixel on a source pixel
// gets that pixel in `samples` and its flag in `onPixelRow`.
ZORVIK_KERNEL_BODY void SampleSpanBody(const float* padded, int rowFloats, const int32_t* tap,
                                       const int32_t* onPixel, const float* across,
                                       const float* down, int lane, int first, int end, int columns,
                                       float* sums, int32_t* onPixelRow, uint32_t* samples) {
    for (int c = first; c < end; ++c) {
        const int at = c * kBlockRows + lane;
        const float* p = padded + tap[at];
        float wx[4], wy[4];
        for (int m = 0; m < 4; ++m) {
            wx[m] = across[(4 * c + m) * kBlockRows + lane];
            wy[m] = down[(4 * c + m) * kBlockRows + lane];
        }
        float sum[4];
        SumTaps(p, rowFloats, wx, wy, sum);
        for (int l = 0; l < 4; ++l) {
            sums[l * columns + c] = sum[l];
        }
        onPixelRow[c] = onPixel[at];
        if (onPixel[at] != 0) {
            samples[c] = PackChannels(p + rowFloats + 4);
        }
    }
}

// The samples of the columns [first, end) from their sums (PackPremultiplied, a pixel in each
// lane), but for the pixels on a source pixel. It works kBlockRows columns at a time, so the
// arrays hold kBlockRows - 1 more past the last column (what it leaves there is not used).
ZORVIK_KERNEL_BODY void PackSpanBody(const float* sums, const int32_t* onPixelRow, int first,
                                     int end, int columns, uint32_t* samples) {
    const float* sb = sums;
    const float* sg = sums + columns;
    const float* sr = sums + 2 * static_cast<size_t>(columns);
    const float* sa = sums + 3 * static_cast<size_t>(columns);
    const RowFloats zero = {}, full = zero + 255.0f, half = zero + 0.5f;
    for (int c = first; c < end; c += kBlockRows) {
        RowFloats a, r, g, b;
        RowInts onPixel, sample;
        std::memcpy(&a, sa + c, sizeof a);
        std::memcpy(&r, sr + c, sizeof r);
        std::memcpy(&g, sg + c, sizeof g);
        std::memcpy(&b, sb + c, sizeof b);
        std::memcpy(&onPixel, onPixelRow + c, sizeof onPixel);
        std::memcpy(&sample, samples + c, sizeof sample);
        a = a < zero ? zero : a;  // std::clamp(a, 0, 255), then each channel clamped to a
        a = full < a ? full : a;
        r = r < zero ? zero : r;
        r = a < r ? a : r;
        g = g < zero ? zero : g;
        g = a < g ? a : g;
        b = b < zero ? zero : b;
        b = a < b ? a : b;
        const RowInts packed = __builtin_convertvector(a + half, RowInts) << 24 |
                               __builtin_convertvector(r + half, RowInts) << 16 |
                               __builtin_convertvector(g + half, RowInts) << 8 |
                               __builtin_convertvector(b + half, RowInts);
        sample = onPixel != 0 ? sample : packed;
        std::memcpy(samples + c, &sample, sizeof sample);
    }
}

constinit CKernelTable kChannelsToFloats =
    BaselineAndAvx2<ChannelsToFloatsBody>("BicubicChannelsToFloats");
constinit CKernelTable kFilterAcross = BaselineAndAvx2<FilterAcrossBody>("BicubicFilterAcross");
constinit CKernelTable kMixDown = BaselineAndAvx2<MixDownBody>("BicubicMixDown");
constinit CKernelTable kPadRow = BaselineAndAvx2<PadRowBody>("BicubicPadRow");
constinit CKernelTable kPlaceBlock = BaselineAndAvx2<PlaceBlockBody>("BicubicPlaceBlock");
constinit CKernelTable kSampleSpan = BaselineAndAvx2<SampleSpanBody>("BicubicSampleSpan");
constinit CKernelTable kPackSpan = BaselineAndAvx2<PackSpanBody>("BicubicPackSpan");

// The working rows of one draw, kept for the next (engine thread only, so one set per thread).
struct Scratch {
    std::vector<uint32_t> samples;
    std::vector<float> channels;  // one source row as floats (separable)
    std::vector<int> index, raw;
    std::vector<float> weight, mixed;
    std::vector<uint8_t> onPixel;
    std::vector<float> ring[4];
    int ringRow[4] = {-1, -1, -1, -1};
    std::vector<float> padded;  // the padded source (turned)
    std::vector<float> sums;    // four per column (turned)
    std::vector<int32_t> onPixelRow;
    BlockPlaces places;
};

// The turned walk of the target rows of a draw: the padded source is made once, at the first
// rows asked for.
class CTurnedRows {
public:
    CTurnedRows(const Warp& warp, Scratch& scratch) : m_warp(warp), m_s(scratch) {}

    // Hands each row of [top, bottom) with a drawn pixel to `sink` (py, first, end, samples):
    // the samples of the columns left + first .. left + end - 1, at samples[first .. end).
    template <typename Sink>
    void Walk(int top, int bottom, Sink&& sink) {
        if (!m_padded) {
            Pad();
        }
        const int columns = m_warp.right - m_warp.left;
        BlockPlaces& places = m_s.places;
        const size_t cells = static_cast<size_t>(columns) * kBlockRows;
        places.tap.resize(cells);
        places.onPixel.resize(cells);
        places.across.resize(4 * cells);
        places.down.resize(4 * cells);
        // Room for the packing's last lanes past the last column.
        m_s.samples.resize(static_cast<size_t>(columns) + kBlockRows);
        m_s.sums.resize(4 * static_cast<size_t>(columns) + kBlockRows);
        m_s.onPixelRow.resize(static_cast<size_t>(columns) + kBlockRows);
        const auto place = kPlaceBlock.Chosen();
        const auto sample = kSampleSpan.Chosen();
        const auto pack = kPackSpan.Chosen();
        const int rowFloats = 4 * m_geometry.paddedWidth;
        for (int block = top; block < bottom; block += kBlockRows) {
            const int rows = std::min(kBlockRows, bottom - block);
            float u0[kBlockRows], v0[kBlockRows];
            for (int r = 0; r < kBlockRows; ++r) {  // lanes past the last row repeat it
                const QPointF start = m_warp.inverse.map(
                    QPointF(m_warp.left + 0.5, block + std::min(r, rows - 1) + 0.5));
                u0[r] = static_cast<float>(start.x());
                v0[r] = static_cast<float>(start.y());
            }
            place(m_geometry, u0, v0, columns, places.tap.data(), places.onPixel.data(),
                  places.across.data(), places.down.data(), places.first, places.end);
            for (int r = 0; r < rows; ++r) {
                const int first = places.first[r], end = places.end[r];
                if (first >= end) {
                    continue;
                }
                sample(m_s.padded.data(), rowFloats, places.tap.data(), places.onPixel.data(),
                       places.across.data(), places.down.data(), r, first, end, columns,
                       m_s.sums.data(), m_s.onPixelRow.data(), m_s.samples.data());
                pack(m_s.sums.data(), m_s.onPixelRow.data(), first, end, columns,
                     m_s.samples.data());
                sink(block + r, first, end, m_s.samples.data());
            }
        }
    }

private:
    void Pad() {
        const Warp& warp = m_warp;
        TurnedGeometry& g = m_geometry;
        g.w = warp.w;
        g.h = warp.h;
        g.ox = warp.ox;
        g.oy = warp.oy;
        g.du = static_cast<float>(warp.inverse.m11());
        g.dv = static_cast<float>(warp.inverse.m12());
        g.lowX = warp.sx0 - 2;
        g.highX = warp.sx1 + 1;
        g.lowY = warp.sy0 - 2;
        g.highY = warp.sy1 + 1;
        g.originX = warp.sx0 - kPad;
        g.originY = warp.sy0 - kPad;
        const int width = warp.sx1 - warp.sx0 + 1, height = warp.sy1 - warp.sy0 + 1;
        g.paddedWidth = width + 2 * kPad;
        const size_t rowFloats = 4 * static_cast<size_t>(g.paddedWidth);
        m_s.padded.resize(rowFloats * (height + 2 * kPad));
        const auto pad = kPadRow.Chosen();
        for (int y = 0; y < height; ++y) {
            pad(warp.Row(warp.sy0 + y) + warp.sx0, width, &m_s.padded[rowFloats * (kPad + y)]);
        }
        float* data = m_s.padded.data();
        for (int p = 0; p < kPad; ++p) {
            std::memcpy(data + rowFloats * p, data + rowFloats * kPad, sizeof(float) * rowFloats);
            std::memcpy(data + rowFloats * (kPad + height + p),
                        data + rowFloats * (kPad + height - 1), sizeof(float) * rowFloats);
        }
        m_padded = true;
    }

    const Warp& m_warp;
    Scratch& m_s;
    TurnedGeometry m_geometry;
    bool m_padded = false;
};

// Walks the target rows of `warp` and hands each row with a drawn pixel to `sink` (py, first,
// end, samples): the drawn pixels of a row are the columns left + first .. left + end - 1 (the
// picture's inverse image of a row is one run), their samples at samples[first .. end).
template <typename Sink>
void WarpRows(const Warp& warp, Sink&& sink) {
    thread_local Scratch s;
    const int n = warp.right - warp.left;
    s.samples.resize(n);
    const QTransform& inverse = warp.inverse;
    CTurnedRows turned(warp, s);
    if (inverse.type() > QTransform::TxScale) {
        turned.Walk(warp.top, warp.bottom, sink);
        return;
    }

    // The target columns: where u falls (accumulated as the reference does), their taps (counted
    // from column sx0) and weights. Columns outside the picture read column sx0 with no weight.
    s.index.assign(4 * static_cast<size_t>(n), 0);
    s.weight.assign(4 * static_cast<size_t>(n), 0.0f);
    s.raw.assign(n, warp.sx0);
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

    for (int py = warp.top; py < warp.bottom; ++py) {
        const QPointF start = inverse.map(QPointF(warp.left + 0.5, py + 0.5));
        if (static_cast<float>(start.x()) != u0) {  // not the columns above: walk it as it is
            turned.Walk(py, py + 1, sink);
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
        if (ty == 0.0f && allOnPixel) {  // every drawn pixel lies on a source pixel
            for (int c = first; c < end; ++c) {
                s.samples[c] = rawRow[s.raw[c]];
            }
            sink(py, first, end, s.samples.data());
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
        sink(py, first, end, s.samples.data());
    }
}

// Source-over of `count` samples into `out`, without branches: SourceOver's sum is exact for an
// opaque sample too (nothing of the target is kept), so only a clear sample, which leaves the
// target as it is, needs its own choice.
template <bool kScaled>
ZORVIK_KERNEL_BODY void BlendRowAs(uint32_t* out, const uint32_t* samples, int count,
                                   uint32_t alphaScale, uint32_t opaque) {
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
        out[c] = (alpha == 0 ? target : over) | opaque;
    }
}

ZORVIK_KERNEL_BODY void BlendRowBody(uint32_t* out, const uint32_t* samples, int count,
                                     uint32_t alphaScale, uint32_t opaque) {
    if (alphaScale < 256) {
        BlendRowAs<true>(out, samples, count, alphaScale, opaque);
    } else {
        BlendRowAs<false>(out, samples, count, alphaScale, opaque);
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
            kPadRow.Describe(),           kPlaceBlock.Describe(),   kSampleSpan.Describe(),
            kPackSpan.Describe(),         kBlendRow.Describe()};
}

namespace {
// The working buffers of a resize, kept for the next (one set per thread).
struct ResizeScratch {
    AxisTaps tx, ty;
    std::vector<float> horizontal, coverX, coverY, sums;
};

// ResizeBicubic into `result`, whose pixels are reused when it has the size and format and is
// not shared.
void ResizeInto(QImage& result, const QImage& sourceImage, const QRectF& rect, QSize size,
                QSizeF extent) {
    if (result.size() != size || result.format() != QImage::Format_ARGB32_Premultiplied) {
        result = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    if (result.isNull()) {
        return;
    }
    if (sourceImage.isNull() || rect.isEmpty() || extent.isEmpty()) {
        result.fill(0u);
        return;
    }
    thread_local ResizeScratch s;
    const QImage source = AsPremultiplied(sourceImage);
    int x0, x1, y0, y1;
    PixelBounds(rect.x(), rect.width(), source.width(), x0, x1);
    PixelBounds(rect.y(), rect.height(), source.height(), y0, y1);
    AxisTaps& tx = s.tx;
    AxisTaps& ty = s.ty;
    MakeTaps(tx, rect.x(), rect.width(), size.width(), extent.width(), x0, x1);
    MakeTaps(ty, rect.y(), rect.height(), size.height(), extent.height(), y0, y1);

    // Horizontal pass over the rows the vertical taps need, four floats (b, g, r, a) per pixel.
    const int rows = y1 - y0 + 1;
    const int width = size.width();
    std::vector<float>& horizontal = s.horizontal;
    horizontal.resize(static_cast<size_t>(rows) * width * 4);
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
    Coverage(s.coverX, width, extent.width());
    Coverage(s.coverY, size.height(), extent.height());
    const std::vector<float>& coverX = s.coverX;
    const std::vector<float>& coverY = s.coverY;
    std::vector<float>& sums = s.sums;
    sums.resize(static_cast<size_t>(width) * 4);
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
            const float* sum = &sums[4 * static_cast<size_t>(i)];
            out[i] = PackPremultiplied(c * sum[3], c * sum[2], c * sum[1], c * sum[0]);
        }
    }
}
}  // namespace

QImage ResizeBicubic(const QImage& source, const QRectF& rect, QSize size, QSizeF extent) {
    QImage result;
    ResizeInto(result, source, rect, size, extent);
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
    const auto blend = kBlendRow.Chosen();
    WarpRows(warp, [&](int py, int first, int end, const uint32_t* samples) {
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(py)) + warp.left;
        blend(out + first, samples + first, end - first, alphaScale, opaque);
    });
}

void RenderBicubic(BicubicLayer& layer, QSize targetSize, const QImage& source,
                   const QRectF& sourceRect, const QTransform& toTarget) {
    layer.targetSize = targetSize;
    layer.area = QRect();
    layer.pixels.clear();
    layer.drawn.clear();
    layer.opaqueRuns.clear();
    Warp warp;
    if (!PrepareWarp(targetSize, source, sourceRect, toTarget, warp)) {
        return;
    }
    const int n = warp.right - warp.left;
    layer.area = QRect(warp.left, warp.top, n, warp.bottom - warp.top);
    const size_t rows = static_cast<size_t>(layer.area.height());
    layer.pixels.assign(static_cast<size_t>(n) * rows, 0u);
    layer.drawn.assign(rows, {0, 0});
    layer.opaqueRuns.assign(rows, {0, 0});
    WarpRows(warp, [&](int py, int first, int end, const uint32_t* samples) {
        const auto row = static_cast<size_t>(py - warp.top);
        std::memcpy(&layer.pixels[row * n + first], samples + first,
                    sizeof(uint32_t) * (end - first));
        layer.drawn[row] = {first, end};
        std::pair<int, int>& longest = layer.opaqueRuns[row];
        for (int c = first; c < end;) {
            if ((samples[c] >> 24) != 255) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < end && (samples[c] >> 24) == 255) {
                ++c;
            }
            if (c - start > longest.second - longest.first) {
                longest = {start, c};
            }
        }
    });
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
        const auto [first, end] = layer.drawn[static_cast<size_t>(row)];
        if (first >= end) {
            continue;
        }
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(layer.area.top() + row)) +
                    layer.area.left();
        const uint32_t* pixels = &layer.pixels[static_cast<size_t>(row) * n];
        const auto [opaqueFirst, opaqueEnd] = alphaScale >= 256
                                                  ? layer.opaqueRuns[static_cast<size_t>(row)]
                                                  : std::pair<int, int>{first, first};
        if (opaqueFirst == opaqueEnd) {
            blend(out + first, pixels + first, end - first, alphaScale, opaque);
            continue;
        }
        blend(out + first, pixels + first, opaqueFirst - first, alphaScale, opaque);
        std::memcpy(out + opaqueFirst, pixels + opaqueFirst,
                    sizeof(uint32_t) * (opaqueEnd - opaqueFirst));
        blend(out + opaqueEnd, pixels + opaqueEnd, end - opaqueEnd, alphaScale, opaque);
    }
}

}  // namespace zorvik
