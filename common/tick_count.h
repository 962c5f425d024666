// TickCount: milliseconds of the monotonic clock, truncated to 32 bits so that they wrap like a
// system tick count. The animation timing of pictures and the face tracker's clock read it.
#pragma once

#include <cstdint>

namespace zorvik {

uint32_t TickCount();

}  // namespace zorvik
