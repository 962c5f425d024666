// What each filter and pixel helper does to a frame, in both layouts.
#include <gtest/gtest.h>
#include <cmath>

#include <algorithm>
#include <cstdlib>

#include "frame/pixel.h"
#include "tests/filters/test_support.h"
#include "zorvik/pipeline/filters/edge_detect.h"
#include "zorvik/pipeline/filters/frame_mark.h"
#include "zorvik/pipeline/filters/invert.h"
#include "zorvik/pipeline/filters/noise_filter.h"
#include "zorvik/pipeline/filters/solarize.h"
#include "zorvik/pipeline/filters/zoom_crop.h"

namespace zorvik {

namespace {

// Runs each filter on small frames and compares the resulting bytes with values worked out in the
// test, once per memory layout through the test parameter. Frames are plain byte vectors; a
// FrameView ties one to its format, and PixelOffset finds a component, so the same checks serve
// blue in the BGR layout and Y in the planar one. Edge detection, noise filtering and zooming also
// take a state object, which a test keeps across its calls because the noise results depend on the
// frames before. The frame mark works on raw bytes and needs no layout, so its test stands outside
// the fixture.
class Filters : public ::testing::TestWithParam<uint32_t> {
protected:
    // Both sides are even, so the 2x2 chroma blocks of the planar layout cover the frame exactly.
    FrameFormat Format() const { return FormatOf(160, 120, GetParam()); }
};

TEST_P(Filters, InvertTurnsEveryByteAndTwiceRestoresTheFrame) {
    const FrameFormat format = Format();
    const auto original = RandomBytes(format.length, 7);
    auto frame = original;
    Invert(FrameView{frame.data(), format});
    for (size_t i = 0; i < frame.size(); ++i) {
        // Chroma bytes are inverted like the rest, with no special treatment of the planar layout.
        ASSERT_EQ(frame[i], 255 - original[i]) << i;
    }
    Invert(FrameView{frame.data(), format});
    EXPECT_EQ(frame, original);
}

TEST_P(Filters, EdgeDetectOfAUniformPictureIsBlack) {
    const FrameFormat format = Format();
    EdgeDetectState state;
    auto frame = UniformFrame(format, 90, 140, 200);
    EdgeDetect(FrameView{frame.data(), format}, state);
    // Black in the planar layout is Y 16 with neutral chroma 128, so the filter has to overwrite
    // the 140 and 200 as well as the brightness.
    const auto black = GetParam() == kLayoutBgrBottomUp ? UniformFrame(format, 0, 0, 0)
                                                        : UniformFrame(format, 16, 128, 128);
    EXPECT_EQ(frame, black);
}

TEST_P(Filters, EdgeDetectDoublesTheGradientsAndBlackensTheBorder) {
    const FrameFormat format = Format();
    EdgeDetectState state;
    // A vertical step at x = 80: left 50, right 100 (every component, or Y only with grey chroma).
    std::vector<uint8_t> frame = GetParam() == kLayoutBgrBottomUp
                                     ? UniformFrame(format, 50, 50, 50)
                                     : UniformFrame(format, 50, 128, 128);
    for (uint32_t y = 0; y < format.height; ++y) {
        for (uint32_t x = 80; x < format.width; ++x) {
            frame[PixelOffset(format, x, y, 0)] = 100;
            // In the planar layout only Y is raised. U and V are shared by a 2x2 block and already
            // hold the grey value 128.
            if (GetParam() == kLayoutBgrBottomUp) {
                frame[PixelOffset(format, x, y, 1)] = frame[PixelOffset(format, x, y, 2)] = 100;
            }
        }
    }
    EdgeDetect(FrameView{frame.data(), format}, state);
    const int black = GetParam() == kLayoutBgrBottomUp ? 0 : 16;
    const int edge = GetParam() == kLayoutBgrBottomUp ? 100 : 116;  // 2 * 50 (+ 16)
    // Rows 1 and 118 and columns 1 and 158 sit just inside the frame; together with the outermost
    // ones they show that the blackened border is one pixel wide.
    for (uint32_t y : {0u, 1u, 60u, 118u, 119u}) {
        for (uint32_t x : {0u, 1u, 78u, 79u, 80u, 81u, 158u, 159u}) {
            const bool border = x == 0 || x == 159 || y == 0 || y == 119;
            // Both columns touching the step light up, as a difference between the neighbours x-1
            // and x+1 gives: 100 - 50 at x = 79 and again at x = 80. At 78 and 81 the two
            // neighbours are equal.
            const int expected = border ? black : (x == 79 || x == 80 ? edge : black);
            ASSERT_EQ(frame[PixelOffset(format, x, y, 0)], expected) << x << "," << y;
        }
    }
}

TEST_P(Filters, SolarizeFollowsTheToneCurve) {
    const FrameFormat format = Format();
    const auto& curve = SolarizeCurve();
    // These three entries are the only fixed values here. The checks below take their expectations
    // from the table itself and would follow any change to it.
    EXPECT_EQ(curve[0], 229);
    EXPECT_EQ(curve[128], 129);
    EXPECT_EQ(curve[255], 253);
    auto frame = RandomBytes(format.length, 3);
    const auto original = frame;
    Solarize(FrameView{frame.data(), format});
    if (GetParam() == kLayoutBgrBottomUp) {
        for (size_t i = 0; i < frame.size(); ++i) {
            ASSERT_EQ(frame[i], curve[original[i]]) << i;
        }
        return;
    }
    // Layout 1: each Y from the curve applied to its RGB with the block's original chroma; the
    // block's chroma from its bottom-right pixel.
    const ConstFrameView before{original.data(), format};
    for (uint32_t y = 0; y < format.height; ++y) {
        for (uint32_t x = 0; x < format.width; ++x) {
            // The pixel is packed as 0xRRGGBB with a zero top byte, which is why red can index the
            // 256-entry curve without a mask.
            const uint32_t rgb = FetchPixel(before, x, y);
            const Yuv expected =
                RgbToYuv(curve[rgb >> 16], curve[(rgb >> 8) & 0xFF], curve[rgb & 0xFF]);
            ASSERT_EQ(frame[PixelOffset(format, x, y, 0)], expected.y) << x << "," << y;
            if (x % 2 == 1 && y % 2 == 1) {
                ASSERT_EQ(frame[PixelOffset(format, x, y, 1)], expected.u) << x << "," << y;
                ASSERT_EQ(frame[PixelOffset(format, x, y, 2)], expected.v) << x << "," << y;
            }
        }
    }
}

TEST_P(Filters, NoiseFilterConvergesOnAStillSceneAndFollowsMotion) {
    const FrameFormat format = Format();
    const bool bgr = GetParam() == kLayoutBgrBottomUp;
    NoiseState state;
    std::vector<uint8_t> out(format.length);
    auto run = [&](const std::vector<uint8_t>& in) {
        NoiseFilter(out.data(), ConstFrameView{in.data(), format}, state, false);
    };
    // The frames are uniform, so one pixel stands for the whole picture.
    auto at = [&](uint32_t c) { return int(out[PixelOffset(format, 40, 40, c)]); };
    // Settle on grey: the first frame passes unchanged, then the motion dies away.
    const auto grey =
        bgr ? UniformFrame(format, 100, 100, 100) : UniformFrame(format, 100, 128, 128);
    for (int i = 0; i < 40; ++i) {
        run(grey);
    }
    EXPECT_EQ(out, grey);
    // A colour change of equal brightness is still: each frame enters with weight 50/256.
    // (Layout 0: blue up, red down; layout 1: U up, V down, Y unchanged.)
    const uint32_t up = bgr ? 0 : 1, down = 2;
    const int from = bgr ? 100 : 128;
    const auto shifted =
        bgr ? UniformFrame(format, 130, 100, 70) : UniformFrame(format, 100, 158, 98);
    const int target = bgr ? 130 : 158, low = bgr ? 70 : 98;
    run(shifted);
    // In the BGR layout blue becomes (100 * 206 + 130 * 50) >> 8 = 105 and red (100 * 206 + 70 *
    // 50) >> 8 = 94.
    EXPECT_EQ(at(up), (from * 206 + target * 50) >> 8);
    EXPECT_EQ(at(down), (from * 206 + low * 50) >> 8);
    for (int i = 0; i < 60; ++i) {
        run(shifted);
    }
    // The shift rounds down, so a rising value stalls: at 125 the step towards 130 is 5 * 50 /
    // 256, less than 1, and is lost. A falling value loses at least 1 per frame for the same
    // reason and reaches its target exactly.
    EXPECT_GE(at(up), target - 5) << "converges (from below, up to the rounding)";
    EXPECT_EQ(at(down), low);
    // A big brightness change: the moving region follows the new frame exactly.
    const auto bright =
        bgr ? UniformFrame(format, 220, 200, 180) : UniformFrame(format, 220, 100, 150);
    run(bright);
    EXPECT_EQ(out, bright);
}

TEST_P(Filters, NoiseFilterShowMotionPaintsTheWeights) {
    const FrameFormat format = Format();
    NoiseState state;
    std::vector<uint8_t> out(format.length);
    // The same three numbers serve both layouts, because the output shows weights and not colours.
    const auto dark = UniformFrame(format, 20, 128, 128);
    for (int i = 0; i < 40; ++i) {
        NoiseFilter(out.data(), ConstFrameView{dark.data(), format}, state, true);
    }
    EXPECT_EQ(out[format.length / 2], 50) << "still: weight 50";
    EXPECT_EQ(out[0], 50);
    const auto bright = UniformFrame(format, 250, 128, 128);
    NoiseFilter(out.data(), ConstFrameView{bright.data(), format}, state, true);
    // A weight of 256 does not fit a byte and would wrap to 0, the opposite of full motion, hence
    // the cap.
    EXPECT_EQ(out[format.length / 2], 255) << "moving: weight 256 shown as 255";
}

TEST_P(Filters, ZoomCropOfTheWholeFrameCopiesAndHalfZoomDoublesPixels) {
    const FrameFormat format = Format();
    ZoomCropState state;
    const auto source = RandomBytes(format.length, 11);
    std::vector<uint8_t> out(format.length);
    const double w = format.width, h = format.height;
    // Three rectangles that must give a plain copy: the exact frame, one only 0.05 pixel short of
    // it, and one that starts left of the frame.
    for (const RectD& zoom : {RectD{0, 0, w, h}, RectD{0.05, 0, w, h}, RectD{-5, 0, 30, 40}}) {
        ZoomCrop(ConstFrameView{source.data(), format}, out.data(), zoom, state);
        EXPECT_EQ(out, source) << zoom.left << " " << zoom.right;
    }
    // An edge a rounding step past the frame (as the zoom glide's blend can give) still zooms.
    std::vector<uint8_t> inside(format.length);
    ZoomCrop(ConstFrameView{source.data(), format}, inside.data(), RectD{8, 6, w, h}, state);
    // nextafter gives the closest double above 160 and above 120. Being unequal to the source
    // rules out the plain copy, and being equal to the exact rectangle's result shows the excess
    // has no effect.
    ZoomCrop(ConstFrameView{source.data(), format}, out.data(),
             RectD{8, 6, std::nextafter(w, 2 * w), std::nextafter(h, 2 * h)}, state);
    EXPECT_NE(out, source);
    EXPECT_EQ(out, inside);
    // The top-left quarter at twice the size: every even output pixel is a source pixel, the odd
    // ones in between lie halfway.
    ZoomCrop(ConstFrameView{source.data(), format}, out.data(), RectD{0, 0, w / 2, h / 2}, state);
    for (uint32_t y = 0; y < 20; y += 2) {
        for (uint32_t x = 0; x < 20; x += 2) {
            ASSERT_EQ(out[PixelOffset(format, x, y, 0)],
                      source[PixelOffset(format, x / 2, y / 2, 0)]);
            const int a = source[PixelOffset(format, x / 2, y / 2, 0)];
            const int b = source[PixelOffset(format, x / 2 + 1, y / 2, 0)];
            // Output column 5 lies between source columns 2 and 3; their mean is truncated, so 10
            // and 13 give 11. Only even rows are visited, so this checks blending along x alone.
            ASSERT_EQ(out[PixelOffset(format, x + 1, y, 0)], (a + b) / 2);
        }
    }
}

TEST_P(Filters, PixelHelpersStoreFetchAndDraw) {
    const FrameFormat format = Format();
    std::vector<uint8_t> frame(format.length, 0);
    const FrameView view{frame.data(), format};
    StorePixel(view, 0x204060, 5, 7);
    if (GetParam() == kLayoutBgrBottomUp) {
        EXPECT_EQ(FetchPixel(AsConst(view), 5, 7), 0x204060u);
        EXPECT_EQ(frame[PixelOffset(format, 5, 7, 0)], 0x60);
    } else {
        const Yuv yuv = RgbToYuv(0x20, 0x40, 0x60);
        EXPECT_EQ(frame[PixelOffset(format, 5, 7, 0)], yuv.y);
        // Pixel (5, 7) belongs to the block that starts at (4, 6), so its chroma is found through
        // that corner too.
        EXPECT_EQ(frame[PixelOffset(format, 4, 6, 1)], yuv.u) << "U of the 2x2 block";
        EXPECT_EQ(frame[PixelOffset(format, 4, 6, 2)], yuv.v);
        const uint32_t back = FetchPixel(AsConst(view), 5, 7);
        // Going to 8-bit YUV and back rounds twice, so the colour returns only approximately.
        EXPECT_NEAR(int(back >> 16), 0x20, 3);
        EXPECT_NEAR(int(back & 0xFF), 0x60, 3);
    }
    // Lines: rightward and downward only, equal extents draw nothing.
    struct Line {
        uint32_t x0, y0, x1, y1;
        std::vector<std::pair<uint32_t, uint32_t>> drawn;
    };
    // The longer extent moves one pixel per step and the other follows, truncated: in the first
    // line y is 10 + i * 2 / 4, giving 10, 10, 11, 11, 12.
    const Line lines[] = {
        {10, 10, 14, 12, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}}},
        {10, 10, 11, 14, {{10, 10}, {10, 11}, {10, 12}, {10, 13}, {11, 14}}},
        {10, 10, 13, 13, {}},
        {10, 10, 10, 10, {}},
        {14, 10, 10, 10, {}},
    };
    for (const Line& line : lines) {
        std::vector<uint8_t> canvas(format.length, 0);
        const FrameView c{canvas.data(), format};
        DrawLine(c, 0xFFFFFF, line.x0, line.y0, line.x1, line.y1);
        size_t lit = 0;
        for (uint32_t y = 0; y < format.height; ++y) {
            for (uint32_t x = 0; x < format.width; ++x) {
                // Component 0 exists for each pixel in both layouts, so neighbours sharing a
                // chroma sample are not counted as lit.
                lit += canvas[PixelOffset(format, x, y, 0)] != 0;
            }
        }
        // The count together with the positions below pins the exact set of pixels: none missing,
        // none extra.
        EXPECT_EQ(lit, line.drawn.size())
            << line.x0 << "," << line.y0 << "-" << line.x1 << "," << line.y1;
        for (auto [x, y] : line.drawn) {
            EXPECT_NE(canvas[PixelOffset(format, x, y, 0)], 0) << x << "," << y;
        }
    }
    // A rectangle beyond the frame is clamped to its last column and row.
    std::vector<uint8_t> canvas(format.length, 0);
    DrawRect(FrameView{canvas.data(), format}, 0xFFFFFF, 150, 100, 400, 300);
    EXPECT_NE(canvas[PixelOffset(format, 159, 119, 0)], 0);
    EXPECT_NE(canvas[PixelOffset(format, 150, 110, 0)], 0);
    // An unlit pixel inside the rectangle shows that only the outline is drawn.
    EXPECT_EQ(canvas[PixelOffset(format, 155, 110, 0)], 0);
}

// The parameter's number goes into the test name, which googletest requires to be unique and free
// of punctuation.
INSTANTIATE_TEST_SUITE_P(BothLayouts, Filters,
                         ::testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420),
                         [](const auto& p) { return "Layout" + std::to_string(p.param); });

TEST(FrameMark, MarksTheFirstThirtyTwoWordsOnly) {
    auto frame = RandomBytes(400, 5);
    auto marked = frame;
    EXPECT_FALSE(IsMarkedFrame(frame.data(), 400));
    MarkFrame(marked.data(), 400);
    EXPECT_TRUE(IsMarkedFrame(marked.data(), 400));
    for (size_t i = 0; i < 128; ++i) {
        // Only the lowest bit of a byte carries the mark, 1 at even and 0 at odd offsets, so a
        // value moves by at most 1: 0x42 becomes 0x43 at an even offset and stays 0x42 at an odd
        // one.
        const uint8_t expected = i % 2 == 0 ? (frame[i] | 1) : (frame[i] & 0xFE);
        ASSERT_EQ(marked[i], expected) << i;
    }
    EXPECT_TRUE(std::equal(frame.begin() + 128, frame.end(), marked.begin() + 128));
    // Offset 127 is odd and must have a clear low bit; this single wrong bit is enough for the
    // mark to be refused.
    marked[127] |= 1;  // the last marked word's top byte
    EXPECT_FALSE(IsMarkedFrame(marked.data(), 400));
    // Short data: length / 4 words.
    std::vector<uint8_t> shortFrame(10, 0xFF);
    // Ten bytes hold two whole words, so bytes 8 and 9 stay as they were. Byte 9 proves it, since
    // marking would have turned it into 0xFE.
    MarkFrame(shortFrame.data(), 10);
    EXPECT_EQ(shortFrame,
              (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF}));
}

}  // namespace

}  // namespace zorvik
