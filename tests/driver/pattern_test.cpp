// The synthetic camera: a still room, a figure that enters, stays and leaves, the same on every
// run and in both layouts.
#include <gtest/gtest.h>

#include "driver/daemon/pattern_source.h"
#include "zorvik/pipeline/layout_convert.h"

namespace velmora {
namespace {

const FrameFormat& Format(uint32_t layout) {
    return *FindFrameFormatBySize(320, 240, layout);
}

// Blue, green, red of pixel (x, y) from the top of a layout 0 frame.
std::array<int, 3> PixelAt(const std::vector<uint8_t>& frame, uint32_t x, uint32_t y) {
    const FrameFormat& f = Format(0);
    return {frame[PixelOffset(f, x, y, 0)], frame[PixelOffset(f, x, y, 1)],
            frame[PixelOffset(f, x, y, 2)]};
}

TEST(PatternSourceTest, TheFigureEntersStaysAndLeavesTheStillRoom) {
    PatternSource pattern(Format(0));
    const auto room = pattern.RenderFrame(0);
    struct Case {
        uint64_t index;
        bool figure;
    };
    const Case cases[] = {{0, false},  {44, false},  {60, true},   {150, true},      {250, true},
                          {300, true}, {320, false}, {359, false}, {360 + 150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto frame = pattern.RenderFrame(c.index);
        ASSERT_EQ(frame.size(), Format(0).length);
        EXPECT_EQ(frame != room, c.figure);
    }
    // In the middle of its stay the face (skin, more red than blue) is at the centre.
    const auto face = PixelAt(pattern.RenderFrame(105), 160, 100);
    EXPECT_GT(face[2], face[0] + 50);
    EXPECT_NE(pattern.RenderFrame(150), pattern.RenderFrame(200)) << "the figure moves";
}

TEST(PatternSourceTest, FramesAreTheSameOnEveryRunAndInBothLayouts) {
    PatternSource first(Format(0)), second(Format(0)), planar(Format(1));
    for (const uint64_t index : {0u, 120u, 287u}) {
        const auto bgr = first.RenderFrame(index);
        EXPECT_EQ(bgr, second.RenderFrame(index));
        std::vector<uint8_t> expected(Format(1).length);
        BgrBottomUpToPlanar420(bgr.data(), 320, 240, expected.data());
        EXPECT_EQ(planar.RenderFrame(index), expected);
    }
    EXPECT_EQ(first.NextFrame().Length(), Format(0).length);
}

}  // namespace
}  // namespace velmora
