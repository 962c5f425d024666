#include "zorvik/pipeline/filters/noise_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/kernel_variants.h"

#if ZORVIK_HAVE_X86_VARIANTS
#include <immintrin.h>
#endif

namespace zorvik {

namespace {

// The state restarts from `in` at the first frame and at every change of format.
void PrepareState(ConstFrameView in, NoiseState& state) {
    if (state.accumulated && state.accumulated->Capacity() == in.Length()) {
        return;
    }
    state.accumulated = MakeRef<CByteBuffer>(in.data, in.Length());
    const uint32_t pixels = static_cast<uint32_t>(in.Pixels());
    state.average = MakeRef<CByteBuffer>(pixels);
    state.motion = MakeRef<CByteBuffer>(pixels);
    std::memset(state.average->Data(), 0, pixels);
    std::memset(state.motion->Data(), 0, pixels);
}

// The blend weight of an element of brightness m whose last brightness was *average and whose
// motion was *motion; updates both.
inline int UpdateWeight(int m, uint8_t& average, uint8_t& motion) {
    const int diff = std::abs(m - average);
    average = static_cast<uint8_t>(m);
    const int d = (std::max<int>(motion, diff) * 7) >> 3;
    motion = static_cast<uint8_t>(d);
    const int k = std::min(d, 16);
    return 50 + ((206 * k) >> 4);
}

inline uint8_t Blend(uint8_t acc, uint8_t fresh, int alpha) {
    return static_cast<uint8_t>((acc * (256 - alpha) + fresh * alpha) >> 8);
}

inline void ApplyWeight(uint8_t& acc, uint8_t fresh, int alpha, bool showMotion) {
    acc = showMotion ? static_cast<uint8_t>(std::min(alpha, 255)) : Blend(acc, fresh, alpha);
}

void ReferenceBgr(ConstFrameView in, NoiseState& state, bool showMotion) {
    uint8_t* acc = state.accumulated->Data();
    uint8_t* average = state.average->Data();
    uint8_t* motion = state.motion->Data();
    const uint32_t pixels = static_cast<uint32_t>(in.Pixels());
    auto pixelSum = [&](uint32_t p) {
        return in.data[3 * p] + in.data[3 * p + 1] + in.data[3 * p + 2];
    };
    int ring[5] = {0, 0, 0, 0, 0};
    uint32_t oldest = 0;
    for (uint32_t j = 0; j + 2 < pixels; ++j) {
        ring[oldest] = pixelSum(j + 2);
        oldest = (oldest + 1) % 5;
        const int m = (ring[0] + ring[1] + ring[2] + ring[3] + ring[4]) >> 4;
        const int alpha = UpdateWeight(m, average[j], motion[j]);
        for (uint32_t c = 0; c < 3; ++c) {
            ApplyWeight(acc[3 * j + c], in.data[3 * j + c], alpha, showMotion);
        }
    }
    std::memcpy(acc + 3 * (pixels - 2), in.data + 3 * (pixels - 2), 6);
}

void ReferencePlanar(ConstFrameView in, NoiseState& state, bool showMotion) {
    uint8_t* acc = state.accumulated->Data();
    uint8_t* average = state.average->Data();
    uint8_t* motion = state.motion->Data();
    const uint32_t w = in.Width(), pixels = static_cast<uint32_t>(in.Pixels());
    const uint32_t blocks = pixels / 4;
    const uint32_t uBase = pixels, vBase = pixels * 5 / 4;
    for (uint32_t i = 0; i + 1 < blocks; ++i) {
        const uint32_t r = i / (w / 2);
        const uint32_t t = r * w + 2 * i;
        const uint32_t samples[6] = {t, t + 1, t + w, t + w + 1, uBase + i, vBase + i};
        const int m = (in.data[t] + in.data[t + 1] + in.data[t + w] + in.data[t + w + 1]) >> 2;
        const int alpha = UpdateWeight(m, average[i], motion[i]);
        for (uint32_t s : samples) {
            ApplyWeight(acc[s], in.data[s], alpha, showMotion);
        }
    }
    const uint32_t i = blocks - 1, t = (i / (w / 2)) * w + 2 * i;
    for (uint32_t s : {t, t + 1, t + w, t + w + 1, uBase + i, vBase + i}) {
        acc[s] = in.data[s];
    }
}

// ---- The fast form: the same arithmetic in passes over runs of elements that vectorise. ----

// acc * keep + fresh * alpha with keep + alpha = 256 never exceeds 255 * 256: sixteen bits hold it.
inline uint8_t Blend16(uint32_t acc, uint32_t fresh, uint32_t keep, uint32_t alpha) {
    return static_cast<uint8_t>(static_cast<uint16_t>(acc * keep + fresh * alpha) >> 8);
}

// Sums of the three bytes of `count` pixels.
ZORVIK_KERNEL_BODY void PixelSums(uint16_t* __restrict sums, const uint8_t* __restrict bgr,
                                  uint32_t count) {
    for (size_t p = 0; p < count; ++p) {
        sums[p] = static_cast<uint16_t>(bgr[3 * p] + bgr[3 * p + 1] + bgr[3 * p + 2]);
    }
}

#if ZORVIK_HAVE_X86_VARIANTS
// Eight pixels at a time from two sixteen-byte loads of four pixels each: a byte shuffle puts
// each pixel's bytes in a 32-bit lane of its own, two multiply-adds by one sum the lane. The last
// load reads four bytes past its pixels, so the loop stops while they are still within the run.
ZORVIK_TARGET_AVX2 void PixelSumsAvx2(uint16_t* __restrict sums, const uint8_t* __restrict bgr,
                                      uint32_t count) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i ones8 = _mm_set1_epi8(1), ones16 = _mm_set1_epi16(1);
    auto fourSums = [&](const uint8_t* at) ZORVIK_TARGET_AVX2 {
        const __m128i bytes =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), spread);
        return _mm_madd_epi16(_mm_maddubs_epi16(bytes, ones8), ones16);
    };
    size_t p = 0;
    for (; 3 * p + 28 <= 3 * static_cast<size_t>(count); p += 8) {
        const uint8_t* at = bgr + 3 * p;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + p),
                         _mm_packs_epi32(fourSums(at), fourSums(at + 12)));
    }
    PixelSums(sums + p, bgr + 3 * p, static_cast<uint32_t>(count - p));
}
#endif

// The pixel sums of a variant.
template <bool kWide>
ZORVIK_KERNEL_BODY void PixelSumsOf(uint16_t* __restrict sums, const uint8_t* __restrict bgr,
                                    uint32_t count) {
#if ZORVIK_HAVE_X86_VARIANTS
    if constexpr (kWide) {
        PixelSumsAvx2(sums, bgr, count);
        return;
    }
#endif
    PixelSums(sums, bgr, count);
}

// Blend weights of `count` elements from their brightness sums (brightness = sum >> shift).
ZORVIK_KERNEL_BODY void Weights(uint16_t* __restrict weights, const uint16_t* __restrict window,
                                uint8_t* __restrict average, uint8_t* __restrict motion,
                                uint32_t count, int shift) {
    // Every step stays within sixteen bits (held * 7 at most 1785, 206 * k at most 3296), so
    // that the loop vectorises in sixteen-bit lanes.
    for (size_t e = 0; e < count; ++e) {
        const auto m = static_cast<uint16_t>(window[e] >> shift);
        const uint16_t a = average[e];
        const auto diff = static_cast<uint16_t>(m > a ? m - a : a - m);
        average[e] = static_cast<uint8_t>(m);
        const uint16_t held = motion[e] > diff ? motion[e] : diff;
        const auto d = static_cast<uint16_t>(static_cast<uint16_t>(held * 7) >> 3);
        motion[e] = static_cast<uint8_t>(d);
        const uint16_t k = d < 16 ? d : 16;
        weights[e] = static_cast<uint16_t>(50 + (static_cast<uint16_t>(206 * k) >> 4));
    }
}

// Five-pixel window sums over pixel sums: out[e] = s[e] + ... + s[e + 4].
ZORVIK_KERNEL_BODY void WindowSums(uint16_t* __restrict out, const uint16_t* __restrict s,
                                   uint32_t count) {
    for (size_t e = 0; e < count; ++e) {
        out[e] = static_cast<uint16_t>(s[e] + s[e + 1] + s[e + 2] + s[e + 3] + s[e + 4]);
    }
}

// The keep factor (256 - weight, at most 206) of each of `count` pixels, once per byte.
ZORVIK_KERNEL_BODY void SpreadKeep3(uint8_t* __restrict keep3, const uint16_t* __restrict weights,
                                    uint32_t count) {
    for (size_t p = 0; p < count; ++p) {
        const auto keep = static_cast<uint8_t>(256 - weights[p]);
        keep3[3 * p] = keep;
        keep3[3 * p + 1] = keep;
        keep3[3 * p + 2] = keep;
    }
}

// Blends `count` bytes, one keep factor per byte, into the accumulated frame and the output.
ZORVIK_KERNEL_BODY void BlendBytesInto(uint8_t* __restrict acc, const uint8_t* __restrict fresh,
                                       uint8_t* __restrict out, const uint8_t* __restrict keep3,
                                       size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t keep = keep3[i];
        const uint8_t value = Blend16(acc[i], fresh[i], keep, 256 - keep);
        acc[i] = value;
        out[i] = value;
    }
}

// The same with the output in place of the fresh bytes.
ZORVIK_KERNEL_BODY void BlendBytesInPlace(uint8_t* __restrict acc, uint8_t* __restrict frame,
                                          const uint8_t* __restrict keep3, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t keep = keep3[i];
        const uint8_t value = Blend16(acc[i], frame[i], keep, 256 - keep);
        acc[i] = value;
        frame[i] = value;
    }
}

// Blends `count` pixel pairs of a Y row, one weight per pair, into the accumulated frame and the
// output.
ZORVIK_KERNEL_BODY void BlendPairs(uint8_t* __restrict acc, const uint8_t* __restrict fresh,
                                   uint8_t* __restrict out, const uint16_t* __restrict weights,
                                   uint32_t count) {
    for (size_t p = 0; p < count; ++p) {
        const uint32_t alpha = weights[p], keep = 256 - alpha;
        const uint8_t first = Blend16(acc[2 * p], fresh[2 * p], keep, alpha);
        const uint8_t second = Blend16(acc[2 * p + 1], fresh[2 * p + 1], keep, alpha);
        acc[2 * p] = first;
        acc[2 * p + 1] = second;
        out[2 * p] = first;
        out[2 * p + 1] = second;
    }
}

ZORVIK_KERNEL_BODY void BlendSamples(uint8_t* __restrict acc, const uint8_t* __restrict fresh,
                                     uint8_t* __restrict out, const uint16_t* __restrict weights,
                                     uint32_t count) {
    for (size_t p = 0; p < count; ++p) {
        const uint32_t alpha = weights[p];
        const uint8_t value = Blend16(acc[p], fresh[p], 256 - alpha, alpha);
        acc[p] = value;
        out[p] = value;
    }
}

// The same, for a fresh row that is the output itself.
ZORVIK_KERNEL_BODY void BlendPairsInPlace(uint8_t* __restrict acc, uint8_t* __restrict frame,
                                          const uint16_t* __restrict weights, uint32_t count) {
    for (size_t p = 0; p < count; ++p) {
        const uint32_t alpha = weights[p], keep = 256 - alpha;
        const uint8_t first = Blend16(acc[2 * p], frame[2 * p], keep, alpha);
        const uint8_t second = Blend16(acc[2 * p + 1], frame[2 * p + 1], keep, alpha);
        acc[2 * p] = frame[2 * p] = first;
        acc[2 * p + 1] = frame[2 * p + 1] = second;
    }
}

ZORVIK_KERNEL_BODY void BlendSamplesInPlace(uint8_t* __restrict acc, uint8_t* __restrict frame,
                                            const uint16_t* __restrict weights, uint32_t count) {
    for (size_t p = 0; p < count; ++p) {
        const uint32_t alpha = weights[p];
        acc[p] = frame[p] = Blend16(acc[p], frame[p], 256 - alpha, alpha);
    }
}

// Block brightness sums of a pair of Y rows: top[2b] + top[2b+1] + bottom[2b] + bottom[2b+1].
ZORVIK_KERNEL_BODY void BlockSums(uint16_t* __restrict sums, const uint8_t* __restrict top,
                                  const uint8_t* __restrict bottom, uint32_t count) {
    for (size_t b = 0; b < count; ++b) {
        sums[b] =
            static_cast<uint16_t>(top[2 * b] + top[2 * b + 1] + bottom[2 * b] + bottom[2 * b + 1]);
    }
}

inline uint8_t Grey(uint16_t weight) {
    return static_cast<uint8_t>(std::min<int>(weight, 255));
}

constexpr uint32_t kRun = 1024;  // elements per pass: the working rows stay in the L1 cache

// Writes `out` as it goes (`out` may be the input: the window sums of a run are taken before its
// pixels change, and the four that reach back into the run before are carried over from it).
template <bool kWide>
ZORVIK_KERNEL_BODY void FastBgr(uint8_t* out, ConstFrameView in, NoiseState& state,
                                bool showMotion) {
    uint8_t* acc = state.accumulated->Data();
    uint8_t* average = state.average->Data();
    uint8_t* motion = state.motion->Data();
    const uint32_t pixels = static_cast<uint32_t>(in.Pixels());
    const uint32_t elements = pixels - 2;
    const bool inPlace = out == in.data;
    // slots[i] = s(start - 2 + i), i = 0 .. count + 3: window e covers slots e .. e + 4, i.e.
    // pixels e - 2 .. e + 2, where pixels before 2 count as 0.
    state.sums.resize(kRun + 4);
    state.weights.resize(kRun);
    state.window.resize(kRun);
    state.keep.resize(3 * kRun);
    uint16_t* window = state.window.data();
    uint16_t* sums = state.sums.data();
    uint16_t* weights = state.weights.data();
    uint8_t* keep3 = state.keep.data();
    std::fill_n(sums, 4, 0);
    for (uint32_t start = 0; start < elements; start += kRun) {
        const uint32_t count = std::min(kRun, elements - start);
        if (start > 0) {
            std::copy_n(sums + kRun, 4, sums);
        }
        PixelSumsOf<kWide>(sums + 4, in.data + 3 * static_cast<size_t>(start + 2), count);
        WindowSums(window, sums, count);
        Weights(weights, window, average + start, motion + start, count, 4);
        const size_t at = 3 * static_cast<size_t>(start);
        if (showMotion) {
            for (size_t p = 0; p < count; ++p) {
                std::memset(acc + at + 3 * p, Grey(weights[p]), 3);
            }
            continue;
        }
        SpreadKeep3(keep3, weights, count);
        if (inPlace) {
            BlendBytesInPlace(acc + at, out + at, keep3, 3 * static_cast<size_t>(count));
        } else {
            BlendBytesInto(acc + at, in.data + at, out + at, keep3, 3 * static_cast<size_t>(count));
        }
    }
    const size_t tail = 3 * static_cast<size_t>(elements);
    std::memcpy(acc + tail, in.data + tail, 6);
    if (showMotion) {
        std::memcpy(out, acc, in.Length());
    } else if (!inPlace) {
        std::memcpy(out + tail, in.data + tail, 6);
    }
}

// The output is written as it goes (`out` may be the input: the sums of a block row only read
// that row, before it changes); with `showMotion` it is written at the end.
ZORVIK_KERNEL_BODY void FastPlanar(uint8_t* out, ConstFrameView in, NoiseState& state,
                                   bool showMotion) {
    uint8_t* acc = state.accumulated->Data();
    uint8_t* average = state.average->Data();
    uint8_t* motion = state.motion->Data();
    const uint32_t w = in.Width(), halfW = w / 2, blockRows = in.Height() / 2;
    const size_t pixels = in.Pixels(), chroma = pixels / 4;
    const bool inPlace = out == in.data;
    state.sums.resize(halfW);
    state.weights.resize(halfW);
    uint16_t* sums = state.sums.data();
    uint16_t* weights = state.weights.data();
    for (uint32_t r = 0; r < blockRows; ++r) {
        const bool lastRow = r + 1 == blockRows;
        const uint32_t count = lastRow ? halfW - 1 : halfW;  // the last block stays unfiltered
        const size_t top = static_cast<size_t>(2 * r) * w, block = static_cast<size_t>(r) * halfW;
        BlockSums(sums, in.data + top, in.data + top + w, count);
        Weights(weights, sums, average + block, motion + block, count, 2);
        if (showMotion) {
            for (size_t b = 0; b < count; ++b) {
                const uint8_t grey = Grey(weights[b]);
                acc[top + 2 * b] = acc[top + 2 * b + 1] = grey;
                acc[top + w + 2 * b] = acc[top + w + 2 * b + 1] = grey;
                acc[pixels + block + b] = acc[pixels + chroma + block + b] = grey;
            }
        } else {
            for (const size_t at : {top, top + w}) {
                if (inPlace) {
                    BlendPairsInPlace(acc + at, out + at, weights, count);
                } else {
                    BlendPairs(acc + at, in.data + at, out + at, weights, count);
                }
            }
            for (const size_t at : {pixels + block, pixels + chroma + block}) {
                if (inPlace) {
                    BlendSamplesInPlace(acc + at, out + at, weights, count);
                } else {
                    BlendSamples(acc + at, in.data + at, out + at, weights, count);
                }
            }
        }
        if (lastRow) {
            const size_t b = halfW - 1;
            for (size_t s : {top + 2 * b, top + 2 * b + 1, top + w + 2 * b, top + w + 2 * b + 1,
                             pixels + block + b, pixels + chroma + block + b}) {
                acc[s] = in.data[s];
                out[s] = in.data[s];
            }
        }
    }
    if (showMotion) {
        std::memcpy(out, acc, in.Length());
    }
}

template <bool kWide>
ZORVIK_KERNEL_BODY void FastFilter(uint8_t* out, ConstFrameView in, NoiseState& state,
                                   bool showMotion) {
    if (in.Layout() == kLayoutBgrBottomUp) {
        FastBgr<kWide>(out, in, state, showMotion);
    } else {
        FastPlanar(out, in, state, showMotion);
    }
}

using NoiseFilterFn = void(uint8_t*, ConstFrameView, NoiseState&, bool);
constinit CKernelTable<NoiseFilterFn, 2> kNoiseFilter(
    "NoiseFilter", {{{kBaselineVariant, &CompiledFor<FastFilter<false>>::Baseline},
                     {kAvx2Variant, &CompiledFor<FastFilter<true>>::Avx2}}});

void ReferenceFilter(uint8_t* out, ConstFrameView in, NoiseState& state, bool showMotion) {
    if (in.Layout() == kLayoutBgrBottomUp) {
        ReferenceBgr(in, state, showMotion);
    } else {
        ReferencePlanar(in, state, showMotion);
    }
    std::memcpy(out, state.accumulated->Data(), in.Length());
}

void Run(uint8_t* out, ConstFrameView in, NoiseState& state, bool showMotion,
         void (*filter)(uint8_t*, ConstFrameView, NoiseState&, bool)) {
    if (in.Layout() != kLayoutBgrBottomUp && in.Layout() != kLayoutPlanar420) {
        if (out != in.data) {
            std::memcpy(out, in.data, in.Length());
        }
        return;
    }
    PrepareState(in, state);
    filter(out, in, state, showMotion);
}

}  // namespace

void NoiseFilter(uint8_t* out, ConstFrameView in, NoiseState& state, bool showMotion) {
    Run(out, in, state, showMotion, kNoiseFilter.Chosen());
}

void NoiseFilterReference(uint8_t* out, ConstFrameView in, NoiseState& state, bool showMotion) {
    Run(out, in, state, showMotion, ReferenceFilter);
}

KernelDescription NoiseFilterKernel() {
    return kNoiseFilter.Describe();
}

}  // namespace zorvik
