#include "zorvik/pipeline/filters/solarize.h"

#include <algorithm>

#include "frame/kernel_variants.h"

#if ZORVIK_HAVE_X86_VARIANTS
#include <immintrin.h>
#endif

#include "frame/layout_convert.h"
#include "frame/pixel.h"

namespace zorvik {

namespace {
constexpr std::array<uint8_t, 256> kCurve = {
    229, 224, 221, 216, 209, 208, 198, 195, 192, 188, 184, 180, 176, 171, 166, 160,  //
    155, 149, 153, 148, 142, 136, 130, 133, 127, 121, 115, 118, 112, 106, 109, 103,  //
    97,  90,  94,  88,  82,  85,  79,  73,  76,  70,  65,  68,  63,  58,  53,  55,   //
    51,  46,  49,  44,  41,  43,  39,  36,  33,  35,  32,  30,  28,  29,  28,  27,   //
    26,  27,  26,  26,  27,  28,  29,  30,  29,  30,  31,  32,  35,  36,  37,  38,   //
    39,  42,  42,  43,  46,  46,  49,  52,  52,  55,  57,  60,  60,  63,  66,  67,   //
    70,  73,  74,  78,  79,  80,  84,  85,  87,  88,  93,  95,  97,  99,  101, 103,  //
    105, 103, 106, 108, 111, 114, 117, 115, 118, 121, 120, 122, 124, 125, 127, 128,  //
    129, 129, 130, 130, 130, 131, 130, 130, 130, 129, 130, 129, 128, 127, 127, 126,  //
    124, 123, 122, 120, 119, 118, 116, 114, 113, 111, 109, 108, 106, 104, 102, 101,  //
    99,  97,  95,  94,  92,  90,  89,  90,  89,  87,  86,  85,  83,  82,  81,  80,   //
    79,  79,  78,  78,  77,  77,  77,  77,  77,  78,  78,  79,  79,  81,  82,  83,   //
    82,  84,  86,  88,  90,  93,  91,  94,  97,  100, 98,  101, 105, 108, 106, 110,  //
    114, 118, 116, 120, 124, 122, 126, 130, 135, 132, 137, 142, 146, 144, 148, 153,  //
    150, 155, 160, 165, 162, 167, 171, 176, 181, 178, 182, 187, 191, 195, 192, 196,  //
    200, 204, 208, 212, 215, 218, 221, 224, 227, 229, 236, 238, 243, 244, 248, 253,
};

// A byte table lookup as a plain scalar loop (vectorised by the compiler it becomes gathers).
__attribute__((optimize("no-tree-vectorize"))) void SolarizeBytesScalar(uint8_t* __restrict bytes,
                                                                        size_t count) {
    const uint8_t* curve = kCurve.data();
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = curve[bytes[i]];
    }
}

// How a variant looks bytes up in the curve.
enum class Lookup { kScalar, kAvx2, kVbmi };

#if ZORVIK_HAVE_X86_VARIANTS
// The curve for the AVX2 lookup: sixteen rows of sixteen entries (row k: bytes 16k to 16k + 15),
// each row minus the next in the same half of the curve (the last row of each half as it is).
// With x7 a byte's low seven bits, x7 + 0x70 - 16k (saturating) stays below 0x80 exactly when x7
// lies in row k of its half or in an earlier one, with x7's low four bits as the index, and
// reaches 0x80 or more (where the byte shuffle gives zero) for every later row. So the shuffles
// of the rows from x7's own to the end of the half all pick x7's column, and their differences add
// up to x7's entry in either half; a blend on the byte's top bit takes the right half.
constexpr std::array<uint8_t, 256> RowDifferences() {
    std::array<uint8_t, 256> rows{};
    for (size_t i = 0; i < 256; ++i) {
        const bool lastOfHalf = (i / 16) % 8 == 7;
        rows[i] = static_cast<uint8_t>(kCurve[i] - (lastOfHalf ? 0 : kCurve[i + 16]));
    }
    return rows;
}
constexpr std::array<uint8_t, 256> kRowDifferences = RowDifferences();

ZORVIK_TARGET_AVX2 void SolarizeBytesAvx2(uint8_t* bytes, size_t count) {
    const uint8_t* rows = kRowDifferences.data();
    const __m256i low7 = _mm256_set1_epi8(0x7f);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i x = _mm256_loadu_si256(at), x7 = _mm256_and_si256(x, low7);
        __m256i lowerSum = _mm256_setzero_si256(), upperSum = _mm256_setzero_si256();
        for (int k = 0; k < 8; ++k) {
            const __m256i index =
                _mm256_adds_epu8(x7, _mm256_set1_epi8(static_cast<char>(0x70 - 16 * k)));
            const __m256i lower = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + 16 * k)));
            const __m256i upper = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + 128 + 16 * k)));
            lowerSum = _mm256_add_epi8(lowerSum, _mm256_shuffle_epi8(lower, index));
            upperSum = _mm256_add_epi8(upperSum, _mm256_shuffle_epi8(upper, index));
        }
        _mm256_storeu_si256(at, _mm256_blendv_epi8(lowerSum, upperSum, x));
    }
    SolarizeBytesScalar(bytes + i, count - i);
}

// With AVX-512 VBMI the whole curve sits in four registers: two 128-entry byte permutes and a
// blend on the top bit look up 64 bytes at once.
ZORVIK_TARGET_AVX512VBMI void SolarizeBytesVbmi(uint8_t* bytes, size_t count) {
    const uint8_t* curve = kCurve.data();
    const __m512i t0 = _mm512_loadu_si512(curve), t1 = _mm512_loadu_si512(curve + 64);
    const __m512i t2 = _mm512_loadu_si512(curve + 128), t3 = _mm512_loadu_si512(curve + 192);
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(bytes + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(bytes + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    SolarizeBytesScalar(bytes + i, count - i);
}
#else
void SolarizeBytesAvx2(uint8_t* bytes, size_t count) {
    SolarizeBytesScalar(bytes, count);
}
void SolarizeBytesVbmi(uint8_t* bytes, size_t count) {
    SolarizeBytesScalar(bytes, count);
}
#endif

// The byte lookup of a variant: the scalar loop, the AVX2 shuffles or the VBMI permutes.
template <Lookup kLookup>
ZORVIK_KERNEL_BODY void SolarizeBytes(uint8_t* bytes, size_t count) {
    if constexpr (kLookup == Lookup::kVbmi) {
        SolarizeBytesVbmi(bytes, count);
    } else if constexpr (kLookup == Lookup::kAvx2) {
        SolarizeBytesAvx2(bytes, count);
    } else {
        SolarizeBytesScalar(bytes, count);
    }
}

// The new Y of one sample (and the new U and V, for the block's last sample).
Yuv SolarizeSample(uint8_t y, uint8_t u, uint8_t v) {
    int r, g, b;
    YuvToRgb(y, u, v, r, g, b);
    return RgbToYuv(kCurve[r], kCurve[g], kCurve[b]);
}

void SolarizePlanarReference(FrameView image) {
    const uint32_t halfW = image.Width() / 2, blockRows = image.Height() / 2;
    for (uint32_t r = 0; r < blockRows; ++r) {
        uint8_t* top = image.Row(2 * r);
        uint8_t* bottom = image.Row(2 * r + 1);
        uint8_t* uRow = image.PlaneRow(1, r);
        uint8_t* vRow = image.PlaneRow(2, r);
        for (uint32_t c = 0; c < halfW; ++c) {
            // Every sample uses the block's chroma as it stood; the last one replaces it.
            const uint8_t u = uRow[c], v = vRow[c];
            top[2 * c] = SolarizeSample(top[2 * c], u, v).y;
            top[2 * c + 1] = SolarizeSample(top[2 * c + 1], u, v).y;
            bottom[2 * c] = SolarizeSample(bottom[2 * c], u, v).y;
            const Yuv last = SolarizeSample(bottom[2 * c + 1], u, v);
            bottom[2 * c + 1] = last.y;
            uRow[c] = last.u;
            vRow[c] = last.v;
        }
    }
}
// ---- The fast form of layout 1: per row the RGB planes of the pixels (chroma expanded to one
// sample per pixel), the curve over them as bytes, and the new samples from the curved planes ----

constexpr size_t kRun = 1024;

ZORVIK_KERNEL_BODY void ExpandChroma(uint8_t* __restrict out, const uint8_t* __restrict in,
                                     size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        out[2 * p] = in[p];
        out[2 * p + 1] = in[p];
    }
}

// rgb holds the R plane, then G, then B, each kRun long.
ZORVIK_KERNEL_BODY void RgbPlanes(uint8_t* __restrict rgb, const uint8_t* __restrict y,
                                  const uint8_t* __restrict u, const uint8_t* __restrict v,
                                  size_t count) {
    for (size_t x = 0; x < count; ++x) {
        YuvToRgbNarrow(y[x], u[x], v[x], rgb[x], rgb[kRun + x], rgb[2 * kRun + x]);
    }
}

ZORVIK_KERNEL_BODY void LumaFromRgb(uint8_t* __restrict y, const uint8_t* __restrict rgb,
                                    size_t count) {
    for (size_t x = 0; x < count; ++x) {
        const uint16_t r = rgb[x], g = rgb[kRun + x], b = rgb[2 * kRun + x];
        y[x] = static_cast<uint8_t>((static_cast<uint16_t>(66 * r + 129 * g + 25 * b + 128) >> 8) +
                                    16);
    }
}

// The new chroma of each block from the curved RGB of its bottom-right pixel.
ZORVIK_KERNEL_BODY void ChromaFromRgb(uint8_t* __restrict u, uint8_t* __restrict v,
                                      const uint8_t* __restrict rgb, size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        const int r = rgb[2 * p + 1], g = rgb[kRun + 2 * p + 1], b = rgb[2 * kRun + 2 * p + 1];
        u[p] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[p] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}

template <Lookup kLookup>
ZORVIK_KERNEL_BODY void SolarizePlanar(FrameView image) {
    const size_t w = image.Width(), blockRows = image.Height() / 2;
    std::array<uint8_t, kRun> u, v;
    std::array<uint8_t, 3 * kRun> rgb;
    for (size_t start = 0; start < w; start += kRun) {
        const size_t count = std::min(kRun, w - start);
        for (uint32_t r = 0; r < blockRows; ++r) {
            uint8_t* top = image.Row(2 * r) + start;
            uint8_t* bottom = image.Row(2 * r + 1) + start;
            uint8_t* uRow = image.PlaneRow(1, r) + start / 2;
            uint8_t* vRow = image.PlaneRow(2, r) + start / 2;
            // All four samples use the block's chroma as it stood; the last one replaces it.
            ExpandChroma(u.data(), uRow, count / 2);
            ExpandChroma(v.data(), vRow, count / 2);
            for (uint8_t* row : {top, bottom}) {
                RgbPlanes(rgb.data(), row, u.data(), v.data(), count);
                for (size_t plane = 0; plane < 3; ++plane) {
                    SolarizeBytes<kLookup>(rgb.data() + plane * kRun, count);
                }
                LumaFromRgb(row, rgb.data(), count);
            }
            ChromaFromRgb(uRow, vRow, rgb.data(), count / 2);
        }
    }
}

// Layout 0: every byte, a packed frame in one run, padded rows one by one.
template <Lookup kLookup>
ZORVIK_KERNEL_BODY void SolarizeFast(FrameView image) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        if (image.IsPacked()) {
            SolarizeBytes<kLookup>(image.data, image.Length());
        } else {
            for (uint32_t y = 0; y < image.Height(); ++y) {
                SolarizeBytes<kLookup>(image.Row(y), image.RowBytes());
            }
        }
    } else if (image.Layout() == kLayoutPlanar420) {
        SolarizePlanar<kLookup>(image);
    }
}

using SolarizeFn = void(FrameView);
constinit CKernelTable<SolarizeFn, 3> kSolarize(
    "Solarize", {{{kBaselineVariant, &CompiledFor<SolarizeFast<Lookup::kScalar>>::Baseline},
                  {kAvx2Variant, &CompiledFor<SolarizeFast<Lookup::kAvx2>>::Avx2},
                  {kAvx512VbmiVariant, &CompiledFor<SolarizeFast<Lookup::kVbmi>>::Avx512Vbmi}}});

}  // namespace

const std::array<uint8_t, 256>& SolarizeCurve() {
    return kCurve;
}

void Solarize(FrameView image) {
    kSolarize.Chosen()(image);
}

KernelDescription SolarizeKernel() {
    return kSolarize.Describe();
}

void SolarizeReference(FrameView image) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        for (uint32_t y = 0; y < image.Height(); ++y) {
            uint8_t* row = image.Row(y);
            for (uint32_t i = 0; i < image.RowBytes(); ++i) {
                row[i] = kCurve[row[i]];
            }
        }
    } else if (image.Layout() == kLayoutPlanar420) {
        SolarizePlanarReference(image);
    }
}

}  // namespace zorvik
