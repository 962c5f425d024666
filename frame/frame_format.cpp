/*
 * Builds the table of frame formats at compile time and searches it from the front, by payload
 * length or by size and layout. The pointers and the span it gives out refer to that constant
 * table, so they stay valid for the whole run.
 */
#include "frame/frame_format.h"

#include <array>

namespace zorvik {

namespace {
struct Size {
    uint32_t width, height;
};
// Widths and heights are all even, which the half-size U and V planes rely on.
constexpr std::array<Size, 19> kSizes{{{128, 96},
                                       {160, 120},
                                       {176, 144},
                                       {224, 168},
                                       {240, 180},
                                       {320, 240},
                                       {352, 288},
                                       {400, 300},
                                       {432, 240},
                                       {480, 360},
                                       {512, 288},
                                       {560, 420},
                                       {640, 360},
                                       {640, 480},
                                       {704, 576},
                                       {864, 480},
                                       {960, 720},
                                       {1024, 576},
                                       {1280, 960}}};

// Row i and row i + 19 describe the same size in the two layouts. For 640x480 the lengths are
// 921600 bytes as BGR and 460800 as planar 4:2:0.
constexpr std::array<FrameFormat, 38> MakeTable() {
    std::array<FrameFormat, 38> table{};
    for (size_t i = 0; i < kSizes.size(); ++i) {
        const auto [w, h] = kSizes[i];
        table[i] = FrameFormat{w * h * 3, w, h, kLayoutBgrBottomUp, 3};
        table[i + kSizes.size()] = FrameFormat{w * h * 3 / 2, w, h, kLayoutPlanar420, 3};
    }
    return table;
}

constexpr std::array<FrameFormat, 38> kTable = MakeTable();
}  // namespace

std::span<const FrameFormat> FrameFormatTable() {
    return kTable;
}

// The length alone identifies a row because no two of the 38 lengths are equal; a new size has to
// keep that true, or the later row can't be found here.
const FrameFormat* FindFrameFormat(uint32_t length) {
    for (const FrameFormat& row : kTable) {
        if (row.length == length) {
            return &row;
        }
    }
    return nullptr;
}

const FrameFormat* FindFrameFormatBySize(uint32_t width, uint32_t height, uint32_t layout) {
    for (const FrameFormat& row : kTable) {
        if (row.width == width && row.height == height && row.layout == layout) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace zorvik
