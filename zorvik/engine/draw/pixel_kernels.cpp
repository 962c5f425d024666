/*
 * Converts, measures and blends rows of pixels with integer arithmetic. The two BGR conversions go
 * through kernel tables that choose between a plain and an AVX2 form, and both forms must give the
 * same bytes. The other kernels run one lambda or expression over whole chunks and then over the
 * remaining pixels, so a pixel's result does not depend on its position in the row. For planar
 * pictures PlanarChromaTerms runs first, and its terms then serve PlanarRowToRgb32.
 */
#include "zorvik/engine/draw/pixel_kernels.h"

#include "frame/kernel_attributes.h"

#include <algorithm>
#include <cstring>

#if ZORVIK_HAVE_X86_VARIANTS
#include <immintrin.h>
#endif

namespace zorvik {

namespace {
constexpr size_t kChunk = 32;

inline uint8_t Clamp255(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Rounds x / 255 to the nearest without a division, for products of two bytes. For 200 * 128 =
// 25600, adding 128 gives 25728, adding its upper part 100 gives 25828, and the shift leaves 100
// (25600 / 255 is 100.4).
inline uint32_t DivideBy255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// The plain forms: four-byte loads and stores, the last pixel byte-wise so that nothing past the
// row is touched.
ZORVIK_KERNEL_BODY void BgrToRgb32Plain(uint32_t* __restrict out, const uint8_t* __restrict bgr,
                                        size_t count) {
    if (count == 0) {
        return;
    }
    // Stops one pixel early because each load takes four bytes, one more than the pixel has. That
    // extra byte, the next pixel's blue, lands in the top byte and is covered by the 0xff.
    for (size_t x = 0; x + 1 < count; ++x) {
        uint32_t p;
        std::memcpy(&p, bgr + 3 * x, 4);
        out[x] = p | 0xff000000u;
    }
    const uint8_t* last = bgr + 3 * (count - 1);
    out[count - 1] = 0xff000000u | (uint32_t{last[2]} << 16) | (uint32_t{last[1]} << 8) | last[0];
}

// Four-byte stores, each overlapping the next pixel's first byte, which that pixel rewrites.
ZORVIK_KERNEL_BODY void Rgb32ToBgrPlain(uint8_t* __restrict bgr, const uint32_t* __restrict in,
                                        size_t count) {
    if (count == 0) {
        return;
    }
    for (size_t x = 0; x + 1 < count; ++x) {
        std::memcpy(bgr + 3 * x, &in[x], 4);
    }
    // Three bytes here, not four, keep the write within 3 * count.
    std::memcpy(bgr + 3 * (count - 1), &in[count - 1], 3);
}

#if ZORVIK_HAVE_X86_VARIANTS
// Eight pixels a step through byte shuffles: each 128-bit half takes four pixels (twelve bytes)
// apart into words or puts four words together. Loads and stores of sixteen bytes reach four bytes
// past the twelve they use, so the steps stop ten pixels before the row's end and the plain form
// does the rest (its stores also rewrite the four bytes past the last step's pixels).
ZORVIK_KERNEL_ENTRY ZORVIK_TARGET_AVX2 void BgrToRgb32Shuffled(uint32_t* __restrict out,
                                                               const uint8_t* __restrict bgr,
                                                               size_t count) {
    // The shuffle works within each 128-bit half, so the pattern is given twice and the upper half
    // is loaded from twelve bytes further on. An index of -1 yields a zero byte, which the OR with
    // opaque then fills.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    size_t x = 0;
    // The upper load ends at byte 3 * x + 28, which nine pixels (27 bytes) would not cover but ten
    // do. With count = 20 the steps run at x = 0 and 8, and the plain form gets the last four
    // pixels.
    for (; x + 10 <= count; x += 8) {
        const __m256i in = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(bgr + 3 * x + 12),
                                               reinterpret_cast<const __m128i*>(bgr + 3 * x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(in, spread), opaque));
    }
    BgrToRgb32Plain(out + x, bgr + 3 * x, count - x);
}

ZORVIK_KERNEL_ENTRY ZORVIK_TARGET_AVX2 void Rgb32ToBgrShuffled(uint8_t* __restrict bgr,
                                                               const uint32_t* __restrict in,
                                                               size_t count) {
    // Drops the top byte of each word and closes up the rest; the four -1 entries leave zeros at
    // the end of each half. The lower half's zeros fall where the upper half is to be stored.
    const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t x = 0;
    for (; x + 10 <= count; x += 8) {
        const __m256i packed = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), gather);
        _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(bgr + 3 * x + 12),
                             reinterpret_cast<__m128i*>(bgr + 3 * x), packed);
    }
    // After a step at least two pixels remain, six bytes, so the plain form covers the four zero
    // bytes stored past that step's pixels. Letting the loop run closer to the end would leave
    // those zeros in place or write past the row.
    Rgb32ToBgrPlain(bgr + 3 * x, in + x, count - x);
}
#endif

using BgrToRgb32Fn = void(uint32_t*, const uint8_t*, size_t);
using Rgb32ToBgrFn = void(uint8_t*, const uint32_t*, size_t);
#if ZORVIK_HAVE_X86_VARIANTS
constinit CKernelTable<BgrToRgb32Fn, 2> kBgrToRgb32(
    "BgrToRgb32", {{{kBaselineVariant, &CompiledFor<BgrToRgb32Plain>::Baseline},
                    {kAvx2Variant, &BgrToRgb32Shuffled}}});
constinit CKernelTable<Rgb32ToBgrFn, 2> kRgb32ToBgr(
    "Rgb32ToBgr", {{{kBaselineVariant, &CompiledFor<Rgb32ToBgrPlain>::Baseline},
                    {kAvx2Variant, &Rgb32ToBgrShuffled}}});
#else
// Without the shuffled forms, the plain loop is the one body handed to the table.
constinit CKernelTable<BgrToRgb32Fn, 2> kBgrToRgb32 =
    BaselineAndAvx2<BgrToRgb32Plain>("BgrToRgb32");
constinit CKernelTable<Rgb32ToBgrFn, 2> kRgb32ToBgr =
    BaselineAndAvx2<Rgb32ToBgrPlain>("Rgb32ToBgr");
#endif
}  // namespace

void BgrToRgb32(uint32_t* __restrict out, const uint8_t* __restrict bgr, size_t count) {
    kBgrToRgb32.Chosen()(out, bgr, count);
}

void Rgb32ToBgr(uint8_t* __restrict bgr, const uint32_t* __restrict in, size_t count) {
    kRgb32ToBgr.Chosen()(bgr, in, count);
}

// Calls the plain form directly, so the result does not depend on the variant the table has
// chosen.
void BgrToRgb32Reference(uint32_t* out, const uint8_t* bgr, size_t count) {
    BgrToRgb32Plain(out, bgr, count);
}

void Rgb32ToBgrReference(uint8_t* bgr, const uint32_t* in, size_t count) {
    Rgb32ToBgrPlain(bgr, in, count);
}

std::vector<KernelDescription> FrameConversionKernels() {
    return {kBgrToRgb32.Describe(), kRgb32ToBgr.Describe()};
}

// Terms are in 1/256 units, and the 128 added to each rounds the shift by 8 that PlanarRowToRgb32
// does later. The buffer needs 3 * width entries, and the row call must be given the same width
// because it finds green and blue by it.
ZORVIK_VECTOR_KERNEL void PlanarChromaTerms(int32_t* __restrict terms, const uint8_t* __restrict u,
                                            const uint8_t* __restrict v, size_t width) {
    int32_t* red = terms;
    int32_t* green = terms + width;
    int32_t* blue = terms + 2 * width;
    for (size_t x = 0; x < width; ++x) {
        // One chroma sample serves two neighbouring pixels. With an odd width the last pixel has a
        // sample of its own, so u and v need (width + 1) / 2 bytes.
        const int32_t d = u[x / 2] - 128, e = v[x / 2] - 128;
        red[x] = 409 * e + 128;
        green[x] = -100 * d - 208 * e + 128;
        blue[x] = 516 * d + 128;
    }
}

ZORVIK_VECTOR_KERNEL void PlanarRowToRgb32(uint32_t* __restrict out, const uint8_t* __restrict y,
                                           const int32_t* __restrict terms, size_t width) {
    const int32_t* red = terms;
    const int32_t* green = terms + width;
    const int32_t* blue = terms + 2 * width;
    auto one = [&](size_t k) {
        // With neutral chroma (u = v = 128), y = 126 gives c = 32780, and (32780 + 128) >> 8 =
        // 128. Values of y below 16 or near 255 leave the byte range, y = 255 reaching 278, which
        // is why each channel is clamped before it is packed.
        const int32_t c = 298 * (y[k] - 16);
        return 0xff000000u | (uint32_t{Clamp255((c + red[k]) >> 8)} << 16) |
               (uint32_t{Clamp255((c + green[k]) >> 8)} << 8) | Clamp255((c + blue[k]) >> 8);
    };
    size_t x = 0;
    for (; x + kChunk <= width; x += kChunk) {
        for (size_t k = x; k < x + kChunk; ++k) {
            out[k] = one(k);
        }
    }
    for (; x < width; ++x) {
        out[x] = one(x);
    }
}

ZORVIK_VECTOR_KERNEL void Rgb32ToLuma(uint8_t* __restrict luma, const uint32_t* __restrict in,
                                      size_t count) {
    auto one = [](uint32_t p) {
        const int32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // The weights add up to 220, so white gives (56100 + 128) >> 8 = 219, plus 16 = 235, and
        // black gives 16. The result therefore fits a byte without clamping; the alpha byte is
        // ignored.
        return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    };
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            luma[k] = one(in[k]);
        }
    }
    for (; i < count; ++i) {
        luma[i] = one(in[i]);
    }
}

ZORVIK_VECTOR_KERNEL void RangeDistance(uint8_t* __restrict distance,
                                        const uint8_t* __restrict pixels,
                                        const uint8_t* __restrict minimum,
                                        const uint8_t* __restrict maximum, size_t count) {
    // Relies on low <= high; otherwise both differences could be nonzero and the OR would mix
    // them. For the range 100 to 120, a pixel of 130 gives 10, 95 gives 5 and 110 gives 0.
    auto one = [](uint8_t p, uint8_t low, uint8_t high) {
        const uint8_t above = p > high ? static_cast<uint8_t>(p - high) : 0;
        const uint8_t below = low > p ? static_cast<uint8_t>(low - p) : 0;
        return static_cast<uint8_t>(above | below);  // at most one is nonzero
    };
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            distance[k] = one(pixels[k], minimum[k], maximum[k]);
        }
    }
    for (; i < count; ++i) {
        distance[i] = one(pixels[i], minimum[i], maximum[i]);
    }
}

// Both bounds are read before they are written, so they must already hold a range on the first
// call.
ZORVIK_VECTOR_KERNEL void WidenRange(uint8_t* __restrict minimum, uint8_t* __restrict maximum,
                                     const uint8_t* __restrict pixels, size_t count) {
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            minimum[k] = std::min(minimum[k], pixels[k]);
            maximum[k] = std::max(maximum[k], pixels[k]);
        }
    }
    for (; i < count; ++i) {
        minimum[i] = std::min(minimum[i], pixels[i]);
        maximum[i] = std::max(maximum[i], pixels[i]);
    }
}

ZORVIK_VECTOR_KERNEL void Premultiply(uint32_t* __restrict out, const uint32_t* __restrict colour,
                                      const uint8_t* __restrict alpha, size_t count) {
    // The colour word's own top byte is ignored and replaced by a. No channel can come out above
    // a, which RasterSourceOver needs so that its sums do not carry into the neighbouring channel.
    auto one = [](uint32_t p, uint32_t a) {
        const uint32_t r = DivideBy255(((p >> 16) & 0xff) * a);
        const uint32_t g = DivideBy255(((p >> 8) & 0xff) * a);
        const uint32_t b = DivideBy255((p & 0xff) * a);
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            out[k] = one(colour[k], alpha[k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = one(colour[i], alpha[i]);
    }
}

// The row in out is both the target and the result. For a source with alpha and channel 128 over a
// target channel of 255, the target keeps 127 parts of 255, which is 127, and the sum is 255.
ZORVIK_VECTOR_KERNEL void RasterSourceOverRow(uint32_t* __restrict out,
                                              const uint32_t* __restrict source, size_t count) {
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            out[k] = RasterSourceOver(source[k], out[k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = RasterSourceOver(source[i], out[i]);
    }
}

}  // namespace zorvik
