#include "zorvik/pipeline/filters/byte_table.h"

#if ZORVIK_HAVE_X86_VARIANTS
#include <immintrin.h>
#endif

namespace zorvik {

// A plain scalar loop (vectorised by the compiler it becomes gathers, which are slower).
__attribute__((optimize("no-tree-vectorize"))) void LookupBytesScalar(uint8_t* __restrict bytes,
                                                                      size_t count,
                                                                      const ByteTable& table) {
    const uint8_t* map = table.map.data();
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = map[bytes[i]];
    }
}

#if ZORVIK_HAVE_X86_VARIANTS
namespace {

// The entry of each byte's low seven bits in one half of the map, from that half's row
// differences. With x7 a byte's low seven bits, x7 + 0x70 - 16k (saturating) stays below 0x80
// exactly when x7 lies in row k of the half or in an earlier one, with x7's low four bits as the
// index, and reaches 0x80 or more (where the byte shuffle gives zero) for every later row. So the
// shuffles of the rows from x7's own to the end of the half all pick x7's column, and their
// differences add up to x7's entry.
ZORVIK_TARGET_AVX2 inline void HalvesAvx2(__m256i x7, const uint8_t* rows, bool upperToo,
                                          __m256i& lowerSum, __m256i& upperSum) {
    lowerSum = _mm256_setzero_si256();
    upperSum = _mm256_setzero_si256();
    for (int k = 0; k < 8; ++k) {
        const __m256i index =
            _mm256_adds_epu8(x7, _mm256_set1_epi8(static_cast<char>(0x70 - 16 * k)));
        const __m256i lower = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + 16 * k)));
        lowerSum = _mm256_add_epi8(lowerSum, _mm256_shuffle_epi8(lower, index));
        if (upperToo) {
            const __m256i upper = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + 128 + 16 * k)));
            upperSum = _mm256_add_epi8(upperSum, _mm256_shuffle_epi8(upper, index));
        }
    }
}

// 32 bytes at a time: both halves and a blend on each byte's top bit, or, for a map whose upper
// half is one value, the lower half's shuffles and that value.
template <bool kUpperFlat>
ZORVIK_TARGET_AVX2 void LookupAvx2(uint8_t* bytes, size_t count, const ByteTable& table) {
    const uint8_t* rows = table.rowDifferences.data();
    const __m256i low7 = _mm256_set1_epi8(0x7f);
    const __m256i upperValue = _mm256_set1_epi8(static_cast<char>(table.map[128]));
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i x = _mm256_loadu_si256(at);
        __m256i lowerSum, upperSum;
        HalvesAvx2(_mm256_and_si256(x, low7), rows, !kUpperFlat, lowerSum, upperSum);
        _mm256_storeu_si256(at,
                            _mm256_blendv_epi8(lowerSum, kUpperFlat ? upperValue : upperSum, x));
    }
    LookupBytesScalar(bytes + i, count - i, table);
}

}  // namespace

void LookupBytesAvx2(uint8_t* bytes, size_t count, const ByteTable& table) {
    if (table.upperHalfFlat) {
        LookupAvx2<true>(bytes, count, table);
    } else {
        LookupAvx2<false>(bytes, count, table);
    }
}

// With AVX-512 VBMI the whole map sits in four registers: two 128-entry byte permutes and a
// blend on the top bit look up 64 bytes at once.
ZORVIK_TARGET_AVX512VBMI void LookupBytesVbmi(uint8_t* bytes, size_t count,
                                              const ByteTable& table) {
    const uint8_t* map = table.map.data();
    const __m512i t0 = _mm512_loadu_si512(map), t1 = _mm512_loadu_si512(map + 64);
    const __m512i t2 = _mm512_loadu_si512(map + 128), t3 = _mm512_loadu_si512(map + 192);
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(bytes + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(bytes + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    LookupBytesScalar(bytes + i, count - i, table);
}
#else
void LookupBytesAvx2(uint8_t* bytes, size_t count, const ByteTable& table) {
    LookupBytesScalar(bytes, count, table);
}
void LookupBytesVbmi(uint8_t* bytes, size_t count, const ByteTable& table) {
    LookupBytesScalar(bytes, count, table);
}
#endif

}  // namespace zorvik
