// A byte map of 256 entries and the lookups that apply it to a run of bytes in place: the plain
// byte loop, a loop over byte pairs, AVX2 byte shuffles of the map's rows beside the pair loop and
// AVX-512 VBMI byte permutes. Solarize's curve, the curve followed by Invert and the edge
// strengths mapped to their final bytes are such maps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/kernel_variants.h"

namespace zorvik {

struct ByteTable {
    std::array<uint8_t, 256> map{};
    // For the AVX2 lookup: sixteen rows of sixteen entries (row k: entries 16k to 16k + 15), each
    // row minus the next in the same half of the map (the last row of each half as it is).
    std::array<uint8_t, 256> rowDifferences{};
    // Whether the upper half of the map (entries 128 to 255) is one value.
    bool upperHalfFlat = false;
    // The map of two bytes at once (128 KiB): entry p holds the entries of p's two bytes, each in
    // its own byte's place, so a 16-bit load from the bytes indexes it in either byte order.
    std::vector<uint16_t> pairs;
};

ByteTable MakeByteTable(const std::array<uint8_t, 256>& map);

// How a kernel variant looks bytes up.
enum class ByteLookup { kPairs, kAvx2, kVbmi };

// The plain form, a byte at a time (also every lookup's tail).
void LookupBytesScalar(uint8_t* bytes, size_t count, const ByteTable& table);
// Four pairs out of each eight bytes: half the table loads of the byte loop.
void LookupBytePairs(uint8_t* bytes, size_t count, const ByteTable& table);
// Processors without the instruction set take the pair loop.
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
        LookupBytePairs(bytes, count, table);
    }
}

}  // namespace zorvik
