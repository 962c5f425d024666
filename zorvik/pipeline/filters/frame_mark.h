// The mark that every produced frame carries, so that a frame coming back as input is recognised
// and answered with the held frame instead of being processed twice. It lives in bit 0 of the bytes
// of the first min(length / 4, 32) little-endian 32-bit words: bytes 0 and 2 set, 1 and 3 clear.
#pragma once

#include <cstdint>

namespace zorvik {

void MarkFrame(uint8_t* data, uint32_t length);
bool IsMarkedFrame(const uint8_t* data, uint32_t length);

}  // namespace zorvik
