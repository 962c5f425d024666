// A byte map of 256 entries and the lookups that apply it to a run of bytes in place: the scalar
// loop, AVX2 byte shuffles of the map's rows and AVX-512 VBMI byte permutes. Solarize's curve,
// the curve followed by Invert and the edge strengths mapped to their final bytes are such maps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/kernel_variants.h"

namespace zorvik {

struct ByteTable {
    std::array<uint8_t, 256> map{};
    // For the AVX2 lookup: sixteen rows of sixteen entries (row k: entries 16k to 16k + 15), each
    // row minus the next in the same half of the map (the last row of each half as it is).
    std::array<uint8_t, 256> rowDifferences{};
    // Whether the upper half of the map (entries 128 to 255) is one value.
    bool upperHalfFlat = false;
};

constexpr ByteTable MakeByteTable(const std::array<uint8_t, 256>& map) {
    ByteTable table;
    table.map = map;
    table.upperHalfFlat = true;
    for (size_t i = 0; i < 256; ++i) {
        const bool lastOfHalf = (i / 16) % 8 == 7;
        table.rowDifferences[i] = static_cast<uint8_t>(map[i] - (lastOfHalf ? 0 : map[i + 16]));
        table.upperHalfFlat = table.upperHalfFlat && (i < 128 || map[i] == map[128]);
    }
    return table;
}

// How a kernel variant looks bytes up.
enum class ByteLookup { kScalar, kAvx2, kVbmi };

void LookupBytesScalar(uint8_t* bytes, size_t count, const ByteTable& table);
// Processors without the instruction set take the scalar loop.
void LookupBytesAvx2(uint8_t* bytes, size_t count, const ByteTable& table);
void LookupBytesVbmi(uint8_t* bytes, size_t count, const ByteTable& table);

// The lookup of a variant.
template <ByteLookup kLookup>
ZORVIK_KERNEL_BODY void LookupBytes(uint8_t* bytes, size_t count, const ByteTable& table) {
    if constexpr (kLookup == ByteLookup::kVbmi) {
        LookupBytesVbmi(bytes, count, table);
    } else if constexpr (kLookup == ByteLookup::kAvx2) {
        LookupBytesAvx2(bytes, count, table);
    } else {
        LookupBytesScalar(bytes, count, table);
    }
}

}  // namespace zorvik
