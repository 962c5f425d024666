#include "zorvik/pipeline/filters/zoom_crop.h"

#include <cmath>
#include <cstring>

#include "zorvik/pipeline/filters/kernel_attributes.h"

namespace {

constexpr int kFractionBits = 20;
constexpr uint32_t kOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kOne - 1;

// The fixed-point set-up; false when the frame is copied instead.
struct Sampling {
    int64_t x0, y0, stepX, stepY;
};

bool PlanSampling(const FrameFormat& f, const RectD& zoom, Sampling& s) {
    if (f.layout != kLayoutBgrBottomUp && f.layout != kLayoutPlanar420) {
        return false;
    }
    const double w = f.width, h = f.height;
    if (zoom.right - zoom.left > 0.999 * w) {
        return false;
    }
    // Only a rectangle inside the frame is sampled (this also refuses NaN).
    if (!(zoom.left >= 0 && zoom.top >= 0 && zoom.right <= w && zoom.bottom <= h &&
          zoom.right > zoom.left && zoom.bottom > zoom.top)) {
        return false;
    }
    s.x0 = static_cast<int64_t>(zoom.left * kOne);
    s.y0 = static_cast<int64_t>(zoom.top * kOne);
    s.stepX = static_cast<int64_t>((zoom.right - zoom.left) * kOne / w);
    s.stepY = static_cast<int64_t>((zoom.bottom - zoom.top) * kOne / h);
    return true;
}

struct Tap {
    uint32_t i0, i1, fraction;
};

Tap TapAt(int64_t position, uint32_t size) {
    const uint32_t i0 = static_cast<uint32_t>(position >> kFractionBits);
    return Tap{i0, i0 + 1 >= size ? i0 : i0 + 1, static_cast<uint32_t>(position) & kFractionMask};
}

inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t fraction) {
    return (a * (kOne - fraction) + b * fraction) >> kFractionBits;
}

// ---- Reference ----

uint32_t Bilinear(const uint8_t* plane, uint32_t stride, Tap ty, Tap tx) {
    auto at = [&](uint32_t row, uint32_t col) {
        return uint32_t{plane[static_cast<size_t>(row) * stride + col]};
    };
    const uint32_t left = Lerp(at(ty.i0, tx.i0), at(ty.i1, tx.i0), ty.fraction);
    const uint32_t right = Lerp(at(ty.i0, tx.i1), at(ty.i1, tx.i1), ty.fraction);
    return Lerp(left, right, tx.fraction);
}

void ReferenceBgr(ConstFrameView src, uint8_t* dst, const Sampling& s) {
    const uint32_t w = src.Width(), h = src.Height();
    const uint8_t* lastRow = src.data + static_cast<size_t>(h - 1) * w * 3;
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);  // picture row r is memory row h - 1 - r
        uint8_t* out = dst + static_cast<size_t>(h - 1 - oy) * w * 3;
        for (size_t ox = 0; ox < w; ++ox) {
            const Tap tx = TapAt(s.x0 + ox * s.stepX, w);
            for (uint32_t c = 0; c < 3; ++c) {
                const uint8_t* r0 = lastRow - static_cast<size_t>(ty.i0) * w * 3;
                const uint8_t* r1 = lastRow - static_cast<size_t>(ty.i1) * w * 3;
                const uint32_t left = Lerp(r0[tx.i0 * 3 + c], r1[tx.i0 * 3 + c], ty.fraction);
                const uint32_t right = Lerp(r0[tx.i1 * 3 + c], r1[tx.i1 * 3 + c], ty.fraction);
                out[ox * 3 + c] = static_cast<uint8_t>(Lerp(left, right, tx.fraction));
            }
        }
    }
}

void ReferencePlanar(ConstFrameView src, uint8_t* dst, const Sampling& s) {
    const uint32_t w = src.Width(), h = src.Height(), halfW = w / 2;
    const size_t pixels = src.Pixels();
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);
        const Tap cy{ty.i0 >> 1, ty.i1 >> 1, ty.fraction};
        for (size_t ox = 0; ox < w; ++ox) {
            const Tap tx = TapAt(s.x0 + ox * s.stepX, w);
            const Tap cx{tx.i0 >> 1, tx.i1 >> 1, tx.fraction};
            dst[static_cast<size_t>(oy) * w + ox] =
                static_cast<uint8_t>(Bilinear(src.data, w, ty, tx));
            const size_t chroma = static_cast<size_t>(oy >> 1) * halfW + (ox >> 1);
            dst[pixels + chroma] = static_cast<uint8_t>(Bilinear(src.data + pixels, halfW, cy, cx));
            dst[pixels + pixels / 4 + chroma] =
                static_cast<uint8_t>(Bilinear(src.data + pixels + pixels / 4, halfW, cy, cx));
        }
    }
}

// ---- Fast form: a vertical pass over the covered source columns, then a horizontal pass
// through per-column tables. Same arithmetic, so the same bytes. ----

ZORVIK_VECTOR_KERNEL void LerpRows(uint8_t* __restrict out, const uint8_t* __restrict row0,
                                   const uint8_t* __restrict row1, uint32_t fraction,
                                   uint32_t count) {
    const uint32_t keep = kOne - fraction;
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>((row0[i] * keep + row1[i] * fraction) >> kFractionBits);
    }
}

void LerpColumns3(uint8_t* __restrict out, const uint8_t* __restrict row,
                  const uint32_t* __restrict column, const uint32_t* __restrict fraction,
                  uint32_t w) {
    for (size_t ox = 0; ox < w; ++ox) {
        const uint32_t i0 = column[ox], i1 = i0 + 1 >= w ? i0 : i0 + 1, f = fraction[ox];
        for (uint32_t c = 0; c < 3; ++c) {
            out[3 * ox + c] = static_cast<uint8_t>(Lerp(row[3 * i0 + c], row[3 * i1 + c], f));
        }
    }
}

void LerpColumns1(uint8_t* __restrict out, const uint8_t* __restrict row,
                  const uint32_t* __restrict column, const uint32_t* __restrict fraction,
                  uint32_t w, uint32_t step, uint32_t first) {
    // Output samples first, first + step, ...: luma takes every column, chroma the odd ones.
    for (uint32_t ox = first, o = 0; ox < w; ox += step, ++o) {
        const uint32_t i0 = column[ox], i1 = i0 + 1 >= w ? i0 : i0 + 1, f = fraction[ox];
        const uint32_t shift = step == 1 ? 0 : 1;
        out[o] = static_cast<uint8_t>(Lerp(row[i0 >> shift], row[i1 >> shift], f));
    }
}

void PrepareColumns(const FrameFormat& f, const Sampling& s, ZoomCropState& state) {
    state.column.resize(f.width);
    state.fraction.resize(f.width);
    for (uint32_t ox = 0; ox < f.width; ++ox) {
        const Tap tx = TapAt(s.x0 + ox * s.stepX, f.width);
        state.column[ox] = tx.i0;
        state.fraction[ox] = tx.fraction;
    }
}

void FastBgr(ConstFrameView src, uint8_t* dst, const Sampling& s, ZoomCropState& state) {
    const uint32_t w = src.Width(), h = src.Height(), rowBytes = 3 * w;
    const uint32_t firstCol = state.column.front();
    const uint32_t lastCol = std::min(state.column.back() + 1, w - 1);
    const uint32_t begin = 3 * firstCol, count = 3 * (lastCol + 1) - begin;
    state.row.resize(rowBytes);
    const uint8_t* lastRow = src.data + static_cast<size_t>(h - 1) * rowBytes;
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);
        const uint8_t* r0 = lastRow - static_cast<size_t>(ty.i0) * rowBytes;
        const uint8_t* r1 = lastRow - static_cast<size_t>(ty.i1) * rowBytes;
        LerpRows(state.row.data() + begin, r0 + begin, r1 + begin, ty.fraction, count);
        LerpColumns3(dst + static_cast<size_t>(h - 1 - oy) * rowBytes, state.row.data(),
                     state.column.data(), state.fraction.data(), w);
    }
}

void FastPlanar(ConstFrameView src, uint8_t* dst, const Sampling& s, ZoomCropState& state) {
    const uint32_t w = src.Width(), h = src.Height(), halfW = w / 2;
    const size_t pixels = src.Pixels();
    const uint32_t firstCol = state.column.front();
    const uint32_t lastCol = std::min(state.column.back() + 1, w - 1);
    state.row.resize(w);
    uint8_t* row = state.row.data();
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);
        LerpRows(row + firstCol, src.data + static_cast<size_t>(ty.i0) * w + firstCol,
                 src.data + static_cast<size_t>(ty.i1) * w + firstCol, ty.fraction,
                 lastCol + 1 - firstCol);
        LerpColumns1(dst + static_cast<size_t>(oy) * w, row, state.column.data(),
                     state.fraction.data(), w, 1, 0);
        if ((oy & 1) == 0 && oy + 1 < h) {
            continue;  // the odd row of each block pair decides its chroma
        }
        const uint32_t c0 = firstCol >> 1, c1 = lastCol >> 1;
        for (size_t plane : {pixels, pixels + pixels / 4}) {
            const uint8_t* chroma = src.data + plane;
            LerpRows(row + c0, chroma + static_cast<size_t>(ty.i0 >> 1) * halfW + c0,
                     chroma + static_cast<size_t>(ty.i1 >> 1) * halfW + c0, ty.fraction,
                     c1 + 1 - c0);
            LerpColumns1(dst + plane + static_cast<size_t>(oy >> 1) * halfW, row,
                         state.column.data(), state.fraction.data(), w, 2, 1);
        }
    }
}

}  // namespace

void ZoomCrop(ConstFrameView source, uint8_t* destination, const RectD& zoom,
              ZoomCropState& state) {
    Sampling s{};
    if (!PlanSampling(source.format, zoom, s)) {
        std::memcpy(destination, source.data, source.Length());
        return;
    }
    PrepareColumns(source.format, s, state);
    if (source.Layout() == kLayoutBgrBottomUp) {
        FastBgr(source, destination, s, state);
    } else {
        FastPlanar(source, destination, s, state);
    }
}

void ZoomCropReference(ConstFrameView source, uint8_t* destination, const RectD& zoom) {
    Sampling s{};
    if (!PlanSampling(source.format, zoom, s)) {
        std::memcpy(destination, source.data, source.Length());
        return;
    }
    if (source.Layout() == kLayoutBgrBottomUp) {
        ReferenceBgr(source, destination, s);
    } else {
        ReferencePlanar(source, destination, s);
    }
}
