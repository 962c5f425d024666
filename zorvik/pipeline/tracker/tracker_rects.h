// Rectangles of the face tracker: left, top, right, bottom in frame pixels, x from the left, y
// from the top, right and bottom exclusive.
#pragma once

#include <cstdint>

namespace zorvik {

struct RectU {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectU&) const = default;
};

struct RectD {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectD&) const = default;
};

}  // namespace zorvik
