/*
 * Reduces steady-clock milliseconds modulo 2^32, so the value wraps about every 49.7 days.
 */
#include "common/tick_count.h"

#include <chrono>

namespace zorvik {

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace zorvik
