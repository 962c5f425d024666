#include "zorvik/pipeline/filters/zoom_crop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/kernel_variants.h"

#if ZORVIK_HAVE_X86_VARIANTS
#include <immintrin.h>
#endif

namespace zorvik {

namespace {

// The source's picture into a packed destination.
void CopyPacked(ConstFrameView source, uint8_t* destination) {
    if (source.IsPacked()) {
        std::memcpy(destination, source.data, source.Length());
        return;
    }
    for (uint32_t plane = 0; plane < source.Planes(); ++plane) {
        const uint32_t rowBytes = source.PlaneRowBytes(plane);
        for (uint32_t y = 0; y < source.PlaneRows(plane); ++y) {
            std::memcpy(destination, source.PlaneRow(plane, y), rowBytes);
            destination += rowBytes;
        }
    }
}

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
    // Only a rectangle whose samples all lie inside the frame is sampled (this also refuses
    // NaN). The test is on the sample positions, not on the edges: the zoom glide's blend of two
    // rectangles can put an edge a rounding step past the frame, and that frame must not fall
    // back to the unzoomed picture.
    if (!(zoom.left >= 0 && zoom.top >= 0 && zoom.right > zoom.left && zoom.bottom > zoom.top &&
          zoom.right <= 2 * w && zoom.bottom <= 2 * h)) {
        return false;
    }
    s.x0 = static_cast<int64_t>(zoom.left * kOne);
    s.y0 = static_cast<int64_t>(zoom.top * kOne);
    s.stepX = static_cast<int64_t>((zoom.right - zoom.left) * kOne / w);
    s.stepY = static_cast<int64_t>((zoom.bottom - zoom.top) * kOne / h);
    const int64_t lastX = s.x0 + (static_cast<int64_t>(f.width) - 1) * s.stepX;
    const int64_t lastY = s.y0 + (static_cast<int64_t>(f.height) - 1) * s.stepY;
    return (lastX >> kFractionBits) < f.width && (lastY >> kFractionBits) < f.height;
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
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);  // picture row r is memory row h - 1 - r
        uint8_t* out = dst + static_cast<size_t>(h - 1 - oy) * w * 3;
        for (size_t ox = 0; ox < w; ++ox) {
            const Tap tx = TapAt(s.x0 + ox * s.stepX, w);
            for (uint32_t c = 0; c < 3; ++c) {
                const uint8_t* r0 = src.Row(h - 1 - ty.i0);
                const uint8_t* r1 = src.Row(h - 1 - ty.i1);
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
                static_cast<uint8_t>(Bilinear(src.data, src.Stride(), ty, tx));
            const size_t chroma = static_cast<size_t>(oy >> 1) * halfW + (ox >> 1);
            dst[pixels + chroma] =
                static_cast<uint8_t>(Bilinear(src.Plane(1), src.PlaneStride(1), cy, cx));
            dst[pixels + pixels / 4 + chroma] =
                static_cast<uint8_t>(Bilinear(src.Plane(2), src.PlaneStride(2), cy, cx));
        }
    }
}

// ---- Fast form: a vertical pass over the covered source columns, then a horizontal pass per
// plane through a column table. The same arithmetic, so the same bytes: with a + ((b - a) f >> 20)
// for (a (2^20 - f) + b f) >> 20, which is equal because a 2^20 divides evenly. ----

ZORVIK_KERNEL_BODY void LerpRowsPlain(uint8_t* __restrict out, const uint8_t* __restrict row0,
                                      const uint8_t* __restrict row1, uint32_t fraction,
                                      size_t count) {
    const uint32_t keep = kOne - fraction;
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>((row0[i] * keep + row1[i] * fraction) >> kFractionBits);
    }
}

#if ZORVIK_HAVE_X86_VARIANTS
// The vertical pass in sixteen-bit lanes: a + ((b - a) f >> 20) with (b - a) f formed exactly by
// one multiply-add of sixteen-bit pairs, ((b - a) 32) (f >> 5) + (b - a) (f & 31).
ZORVIK_TARGET_AVX2 void LerpRowsAvx2(uint8_t* __restrict out, const uint8_t* __restrict row0,
                                     const uint8_t* __restrict row1, uint32_t fraction,
                                     size_t count) {
    const __m256i weights =
        _mm256_set1_epi32(static_cast<int>((fraction >> 5) | (fraction & 31) << 16));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i)));
        const __m256i b =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i)));
        const __m256i d = _mm256_sub_epi16(b, a), d32 = _mm256_slli_epi16(d, 5);
        const __m256i low = _mm256_srai_epi32(
            _mm256_madd_epi16(_mm256_unpacklo_epi16(d32, d), weights), kFractionBits);
        const __m256i high = _mm256_srai_epi32(
            _mm256_madd_epi16(_mm256_unpackhi_epi16(d32, d), weights), kFractionBits);
        const __m256i sum = _mm256_add_epi16(a, _mm256_packs_epi32(low, high));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
    }
    LerpRowsPlain(out + i, row0 + i, row1 + i, fraction, count - i);
}
#endif

// The vertical pass of a variant.
template <bool kWide>
ZORVIK_KERNEL_BODY void LerpRows(uint8_t* __restrict out, const uint8_t* __restrict row0,
                                 const uint8_t* __restrict row1, uint32_t fraction, size_t count) {
#if ZORVIK_HAVE_X86_VARIANTS
    if constexpr (kWide) {
        LerpRowsAvx2(out, row0, row1, fraction, count);
        return;
    }
#endif
    LerpRowsPlain(out, row0, row1, fraction, count);
}

// One plane's horizontal pass: out[k] from in[left[k]], in[right[k]] and fraction[k].
void LerpTableScalar(uint8_t* __restrict out, const uint8_t* __restrict in,
                     const ZoomColumnTable& table, size_t from) {
    for (size_t k = from; k < table.left.size(); ++k) {
        out[k] =
            static_cast<uint8_t>(Lerp(in[table.left[k]], in[table.right[k]], table.fraction[k]));
    }
}

#if ZORVIK_HAVE_X86_VARIANTS
// Eight outputs: their two taps come from sixteen source bytes through a byte shuffle (the step
// is below one pixel, so eight outputs span at most nine sources).
ZORVIK_TARGET_AVX2 inline __m256i LerpGroupAvx2(const uint8_t* in, const ZoomColumnTable& table,
                                                size_t group) {
    const __m128i source =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + table.base[group]));
    const __m128i left =
        _mm_shuffle_epi8(source, _mm_cvtsi64_si128(static_cast<long long>(table.leftMask[group])));
    const __m128i right =
        _mm_shuffle_epi8(source, _mm_cvtsi64_si128(static_cast<long long>(table.rightMask[group])));
    const __m256i a = _mm256_cvtepu8_epi32(left), b = _mm256_cvtepu8_epi32(right);
    const __m256i f =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.fraction.data() + 8 * group));
    return _mm256_add_epi32(
        a, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), f), kFractionBits));
}

// Sixteen outputs at a time, the rest one by one.
ZORVIK_TARGET_AVX2 void LerpTableAvx2(uint8_t* __restrict out, const uint8_t* __restrict in,
                                      const ZoomColumnTable& table) {
    const size_t groups = table.left.size() / 8;
    size_t g = 0;
    for (; g + 2 <= groups; g += 2) {
        // packus keeps the lanes: 0-3 8-11 | 4-7 12-15, put back in order before the last pack.
        const __m256i words =
            _mm256_packus_epi32(LerpGroupAvx2(in, table, g), LerpGroupAvx2(in, table, g + 1));
        const __m256i ordered = _mm256_permute4x64_epi64(words, 0xD8);
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(ordered), _mm256_extracti128_si256(ordered, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * g), bytes);
    }
    LerpTableScalar(out, in, table, 8 * g);
}

#endif

// The horizontal pass of a variant: AVX2 byte shuffles where every group of the table allows them,
// else output by output.
template <bool kShuffles>
ZORVIK_KERNEL_BODY void LerpTable(uint8_t* out, const uint8_t* in, const ZoomColumnTable& table) {
#if ZORVIK_HAVE_X86_VARIANTS
    if constexpr (kShuffles) {
        if (table.shuffles) {
            LerpTableAvx2(out, in, table);
            return;
        }
    }
#endif
    LerpTableScalar(out, in, table, 0);
}

// Builds a table of `count` outputs whose taps are (i0, i1, fraction) = tap(k).
template <typename TapOf>
void BuildTable(ZoomColumnTable& table, size_t count, TapOf tap) {
    table.left.resize(count);
    table.right.resize(count);
    table.fraction.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const Tap t = tap(k);
        table.left[k] = t.i0;
        table.right[k] = t.i1;
        table.fraction[k] = static_cast<int32_t>(t.fraction);
    }
    const size_t groups = count / 8;
    table.base.resize(groups);
    table.leftMask.resize(groups);
    table.rightMask.resize(groups);
    table.shuffles = true;
    for (size_t g = 0; g < groups; ++g) {
        // The group's first source (in a table over interleaved bytes not always its first
        // output's).
        const uint32_t base =
            *std::min_element(table.left.begin() + 8 * g, table.left.begin() + 8 * g + 8);
        uint64_t leftMask = 0, rightMask = 0;
        for (size_t j = 0; j < 8; ++j) {
            const uint32_t l = table.left[8 * g + j] - base, r = table.right[8 * g + j] - base;
            table.shuffles = table.shuffles && l < 16 && r < 16;
            leftMask |= static_cast<uint64_t>(l & 15) << (8 * j);
            rightMask |= static_cast<uint64_t>(r & 15) << (8 * j);
        }
        table.base[g] = base;
        table.leftMask[g] = leftMask;
        table.rightMask[g] = rightMask;
    }
}

// Source rows are kept with room for a sixteen-byte load past their last used byte.
constexpr size_t kRowPadding = 16;

// The horizontal pass runs over the interleaved bytes: the table has an entry per byte, whose taps
// are the same channel of the pixel's two source pixels (eight bytes span at most four pixels, so
// the shuffles still apply).
template <bool kShuffles>
ZORVIK_KERNEL_BODY void FastBgr(ConstFrameView src, uint8_t* dst, const Sampling& s,
                                ZoomCropState& state) {
    const uint32_t w = src.Width(), h = src.Height(), rowBytes = 3 * w;
    BuildTable(state.luma, rowBytes, [&](size_t k) {
        const Tap t = TapAt(s.x0 + static_cast<int64_t>(k / 3) * s.stepX, w);
        const auto c = static_cast<uint32_t>(k % 3);
        return Tap{3 * t.i0 + c, 3 * t.i1 + c, t.fraction};
    });
    const uint32_t first = state.luma.left.front(), last = state.luma.right.back();
    state.row.resize(rowBytes + kRowPadding);
    uint8_t* row = state.row.data();
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);
        LerpRows<kShuffles>(row + first, src.Row(h - 1 - ty.i0) + first,
                            src.Row(h - 1 - ty.i1) + first, ty.fraction, last + 1 - first);
        LerpTable<kShuffles>(dst + static_cast<size_t>(h - 1 - oy) * rowBytes, row, state.luma);
    }
}

template <bool kShuffles>
ZORVIK_KERNEL_BODY void FastPlanar(ConstFrameView src, uint8_t* dst, const Sampling& s,
                                   ZoomCropState& state) {
    const uint32_t w = src.Width(), h = src.Height(), halfW = w / 2;
    const size_t pixels = src.Pixels();
    BuildTable(state.luma, w, [&](size_t ox) { return TapAt(s.x0 + ox * s.stepX, w); });
    // Chroma sample (o, row) is decided by the block's last pixel, column 2o + 1.
    BuildTable(state.chroma, halfW, [&](size_t o) {
        const Tap t = TapAt(s.x0 + (2 * o + 1) * s.stepX, w);
        return Tap{t.i0 >> 1, t.i1 >> 1, t.fraction};
    });
    const uint32_t firstCol = state.luma.left.front(), lastCol = state.luma.right.back();
    state.row.resize(w + kRowPadding);
    uint8_t* row = state.row.data();
    for (uint32_t oy = 0; oy < h; ++oy) {
        const Tap ty = TapAt(s.y0 + oy * s.stepY, h);
        LerpRows<kShuffles>(row + firstCol, src.Row(ty.i0) + firstCol, src.Row(ty.i1) + firstCol,
                            ty.fraction, lastCol + 1 - firstCol);
        LerpTable<kShuffles>(dst + static_cast<size_t>(oy) * w, row, state.luma);
        if ((oy & 1) == 0 && oy + 1 < h) {
            continue;  // the odd row of each block pair decides its chroma
        }
        const uint32_t c0 = state.chroma.left.front(), c1 = state.chroma.right.back();
        for (uint32_t plane : {1u, 2u}) {
            LerpRows<kShuffles>(row + c0, src.PlaneRow(plane, ty.i0 >> 1) + c0,
                                src.PlaneRow(plane, ty.i1 >> 1) + c0, ty.fraction, c1 + 1 - c0);
            const size_t out = pixels + (plane == 2 ? pixels / 4 : 0);
            LerpTable<kShuffles>(dst + out + static_cast<size_t>(oy >> 1) * halfW, row,
                                 state.chroma);
        }
    }
}

template <bool kShuffles>
ZORVIK_KERNEL_BODY void FastZoom(ConstFrameView src, uint8_t* dst, const Sampling& s,
                                 ZoomCropState& state) {
    if (src.Layout() == kLayoutBgrBottomUp) {
        FastBgr<kShuffles>(src, dst, s, state);
    } else {
        FastPlanar<kShuffles>(src, dst, s, state);
    }
}

using ZoomFn = void(ConstFrameView, uint8_t*, const Sampling&, ZoomCropState&);
constinit CKernelTable<ZoomFn, 2> kZoomCrop(
    "ZoomCrop", {{{kBaselineVariant, &CompiledFor<FastZoom<false>>::Baseline},
                  {kAvx2Variant, &CompiledFor<FastZoom<true>>::Avx2}}});

}  // namespace

void ZoomCrop(ConstFrameView source, uint8_t* destination, const RectD& zoom,
              ZoomCropState& state) {
    Sampling s{};
    if (!PlanSampling(source.format, zoom, s)) {
        CopyPacked(source, destination);
        return;
    }
    kZoomCrop.Chosen()(source, destination, s, state);
}

bool ZoomCropSamples(const FrameFormat& format, const RectD& zoom) {
    Sampling s{};
    return PlanSampling(format, zoom, s);
}

void ZoomCropReference(ConstFrameView source, uint8_t* destination, const RectD& zoom) {
    Sampling s{};
    if (!PlanSampling(source.format, zoom, s)) {
        CopyPacked(source, destination);
        return;
    }
    if (source.Layout() == kLayoutBgrBottomUp) {
        ReferenceBgr(source, destination, s);
    } else {
        ReferencePlanar(source, destination, s);
    }
}

KernelDescription ZoomCropKernel() {
    return kZoomCrop.Describe();
}

}  // namespace zorvik
