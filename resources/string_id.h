// Where a text is expected, a value below 0xFFFF is the id of a string of the resource library
// and anything else is a pointer to the text itself.
#pragma once

#include <cstdint>

namespace zorvik {

constexpr bool IsStringId(std::uintptr_t value) noexcept {
    return value < 0xFFFF;
}

}  // namespace zorvik
