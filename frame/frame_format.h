// The frame formats a payload can have. A payload's format is never announced: its length is looked
// up in the frame format table (first match wins).
#pragma once

#include <cstdint>
#include <span>

namespace zorvik {

enum FrameLayout : uint32_t {
    kLayoutBgrBottomUp = 0,  // 24-bit, bytes blue, green, red, rows stored bottom-up
    kLayoutPlanar420 = 1,    // a full Y plane, then a quarter-size U plane and V plane
    kLayoutGreyMap = 2,      // one grey byte per cell (the face tracker's maps)
};

struct FrameFormat {
    uint32_t length;  // payload length in bytes
    uint32_t width;
    uint32_t height;
    uint32_t layout;      // FrameLayout
    uint32_t components;  // 3 for frames, 1 for maps
};

// Byte offset of component c (0..2: B, G, R for layout 0; Y, U, V for layout 1) of pixel (x, y),
// x from the left and y from the top.
constexpr uint32_t PixelOffset(const FrameFormat& f, uint32_t x, uint32_t y, uint32_t c) {
    switch (f.layout) {
        case kLayoutBgrBottomUp:
            return ((f.height - 1 - y) * f.width + x) * 3 + c;
        case kLayoutPlanar420:
            if (c == 0) {
                return y * f.width + x;
            }
            if (c == 1) {
                return f.width * f.height + (y / 2) * (f.width / 2) + x / 2;
            }
            if (c == 2) {
                return f.width * f.height + (f.width * f.height) / 4 + (y / 2) * (f.width / 2) +
                       x / 2;
            }
            return 0;
        case kLayoutGreyMap:
            return y * f.width + x;
        default:
            return 0;
    }
}

// The 38 rows: 19 resolutions in layout 0, then the same 19 in layout 1.
std::span<const FrameFormat> FrameFormatTable();

// The first row whose payload length equals `length`, or nullptr.
const FrameFormat* FindFrameFormat(uint32_t length);

// The row for a size and layout, or nullptr when the table has none.
const FrameFormat* FindFrameFormatBySize(uint32_t width, uint32_t height, uint32_t layout);

// A map format (layout 2) for the face tracker's grey maps.
constexpr FrameFormat MakeMapFormat(uint32_t width, uint32_t height) {
    return FrameFormat{width * height, width, height, kLayoutGreyMap, 1};
}

}  // namespace zorvik
