#include "zorvik/pipeline/filters/frame_mark.h"

#include <algorithm>

namespace zorvik {

namespace {
uint32_t MarkedWords(uint32_t length) {
    return std::min<uint32_t>(length / 4, 32);
}
}  // namespace

// Byte-wise: bytes 0 and 2 of each word get bit 0 set, bytes 1 and 3 get it cleared, which is the
// little-endian form of (word & 0xFEFFFEFF) | 0x00010001.
void MarkFrame(uint8_t* data, uint32_t length) {
    const uint32_t bytes = MarkedWords(length) * 4;
    for (uint32_t i = 0; i < bytes; i += 4) {
        data[i + 0] |= 0x01;
        data[i + 1] &= 0xFE;
        data[i + 2] |= 0x01;
        data[i + 3] &= 0xFE;
    }
}

bool IsMarkedFrame(const uint8_t* data, uint32_t length) {
    const uint32_t bytes = MarkedWords(length) * 4;
    for (uint32_t i = 0; i < bytes; i += 4) {
        if ((data[i] & 1) != 1 || (data[i + 1] & 1) != 0 || (data[i + 2] & 1) != 1 ||
            (data[i + 3] & 1) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace zorvik
