#include "zorvik/pipeline/filters/byte_table.h"

#include <cstring>

#if ZORVIK_HAVE_X86_VARIANTS
#include <immintrin.h>
#endif

namespace zorvik {

ByteTable MakeByteTable(const std::array<uint8_t, 256>& map) {
    ByteTable table;
    table.map = map;
    table.upperHalfFlat = true;
    for (size_t i = 0; i < 256; ++i) {
        const bool lastOfHalf = (i / 16) % 8 == 7;
        table.rowDifferences[i] = static_cast<uint8_t>(map[i] - (lastOfHalf ? 0 : map[i + 16]));
        table.upperHalfFlat = table.upperHalfFlat && (i < 128 || map[i] == map[128]);
    }
    table.pairs.resize(65536);
    for (size_t p = 0; p < table.pairs.size(); ++p) {
        table.pairs[p] = static_cast<uint16_t>(map[p & 0xff] | map[p >> 8] << 8);
    }
    return table;
}

// A plain scalar loop (vectorised by the compiler it becomes gathers, which are slower).
__attribute__((optimize("no-tree-vectorize"))) void LookupBytesScalar(uint8_t* __restrict bytes,
                                                                      size_t count,
                                                                      const ByteTable& table) {
    const uint8_t* map = table.map.data();
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = map[bytes[i]];
    }
}

namespace {

// Eight bytes through the pair map: four lookups in place of eight.
[[gnu::always_inline]] inline void LookupEightBytes(uint8_t* bytes, const uint16_t* pairs) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    word = uint64_t{pairs[word & 0xffff]} | uint64_t{pairs[(word >> 16) & 0xffff]} << 16 |
           uint64_t{pairs[(word >> 32) & 0xffff]} << 32 | uint64_t{pairs[word >> 48]} << 48;
    std::memcpy(bytes, &word, sizeof word);
}

}  // namespace

__attribute__((optimize("no-tree-vectorize"))) void LookupBytePairs(uint8_t* __restrict bytes,
                                                                    size_t count,
                                                                    const ByteTable& table) {
    const uint16_t* pairs = table.pairs.data();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        LookupEightBytes(bytes + i, pairs);
    }
    LookupBytesScalar(bytes + i, count - i, table);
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

// 32 bytes through the shuffles: both halves and a blend on each byte's top bit, or, for a map
// whose upper half is one value, the lower half's shuffles and that value.
template <bool kUpperFlat>
ZORVIK_TARGET_AVX2 inline __m256i Lookup32Avx2(__m256i x, const ByteTable& table) {
    __m256i lowerSum, upperSum;
    HalvesAvx2(_mm256_and_si256(x, _mm256_set1_epi8(0x7f)), table.rowDifferences.data(),
               !kUpperFlat, lowerSum, upperSum);
    const __m256i upperValue = _mm256_set1_epi8(static_cast<char>(table.map[128]));
    return _mm256_blendv_epi8(lowerSum, kUpperFlat ? upperValue : upperSum, x);
}

// Blocks of 48 bytes: 32 through the shuffles, which keep the vector units busy, and beside them
// 16 through the pair map on the integer and load units (on processors that split 256-bit
// operations in two the shuffles alone bound the lookup).
template <bool kUpperFlat>
ZORVIK_TARGET_AVX2 __attribute__((optimize("no-tree-vectorize"))) void LookupAvx2(
    uint8_t* __restrict bytes, size_t count, const ByteTable& table) {
    const uint16_t* pairs = table.pairs.data();
    constexpr size_t kBlock = 48;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        auto* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i mapped = Lookup32Avx2<kUpperFlat>(_mm256_loadu_si256(at), table);
        LookupEightBytes(bytes + i + 32, pairs);
        LookupEightBytes(bytes + i + 40, pairs);
        _mm256_storeu_si256(at, mapped);
    }
    LookupBytePairs(bytes + i, count - i, table);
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
    LookupBytePairs(bytes, count, table);
}
void LookupBytesVbmi(uint8_t* bytes, size_t count, const ByteTable& table) {
    LookupBytePairs(bytes, count, table);
}
#endif

}  // namespace zorvik
