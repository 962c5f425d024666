#include "zorvik/engine/draw/frame_canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exceptions.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/frame_convert.h"
#include "zorvik/engine/draw/image_scale.h"

namespace zorvik {

namespace {
// Quadrants of a 640 x 480 frame: red top-left, green top-right, blue bottom-left, white else.
uint32_t Quadrants(uint32_t x, uint32_t y) {
    const bool right = x >= 320, bottom = y >= 240;
    return bottom ? (right ? 0xffffffu : 0x0000ffu) : (right ? 0x00ff00u : 0xff0000u);
}
}  // namespace

TEST(FrameCanvas, BeginSetsScalesWithTheirFloorAndTheZoomRectangle) {
    CanvasFixture vga(640, 480, Quadrants);
    EXPECT_FLOAT_EQ(vga.canvas.scriptFromFrame.x, 0.5f);
    EXPECT_FLOAT_EQ(vga.canvas.frameFromScript.y, 2.0f);
    EXPECT_FLOAT_EQ(vga.canvas.zoomRect.width, 320.0f);
    EXPECT_EQ(vga.canvas.work.size(), QSize(640, 480));
    EXPECT_TRUE(OutputPicture(vga.canvas).isNull());

    FrameCanvas tiny;
    std::vector<uint8_t> payload(160 * 120 * 3);
    const FrameFormat& f = *FindFrameFormatBySize(160, 120, kLayoutBgrBottomUp);
    ASSERT_TRUE(BeginCanvas(tiny, f, payload.data(), RectF{0, 0, 1.0f, 100000.0f}));
    EXPECT_FLOAT_EQ(tiny.frameFromScript.x, 0.01f);
    EXPECT_FLOAT_EQ(tiny.scriptFromFrame.y, 0.01f);
}

TEST(FrameCanvas, ScaleBufferZoomsAndMakesTheOutput) {
    struct Case {
        double x, y, w, h;
        uint8_t blank;
        uint32_t topLeft, bottomRight;
    };
    const Case cases[] = {
        {0, 0, 320, 240, 0, 0xff0000, 0xffffff},  // whole frame: an exact copy
        {0, 0, 160, 120, 2, 0xff0000, 0xff0000},  // top-left quadrant fills everything
        {160, 120, 160, 120, 0, 0xffffff, 0xffffff},
        {0, 0, 320, 240, 1, 0x000000, 0x000000},  // blank exactly 1: black output
    };
    for (const Case& c : cases) {
        CanvasFixture vga(640, 480, Quadrants);
        scaleBuffer(vga.canvas, c.x, c.y, c.w, c.h, c.blank);
        ASSERT_EQ(OutputPicture(vga.canvas).size(), QSize(640, 480));
        EXPECT_EQ(Rgb(OutputPicture(vga.canvas), 5, 5), c.topLeft)
            << c.x << " blank " << int(c.blank);
        EXPECT_EQ(Rgb(OutputPicture(vga.canvas), 634, 474), c.bottomRight) << c.x;
        EXPECT_FLOAT_EQ(vga.canvas.zoomRect.x, static_cast<float>(c.x));
        EXPECT_FLOAT_EQ(vga.canvas.zoomRect.width, static_cast<float>(c.w));
        if (c.blank == 1) {
            EXPECT_EQ(Rgb(ZoomedFrame(vga.canvas), 5, 5), 0xff0000u)
                << "the work picture is still zoomed";
        }
    }
    CanvasFixture exact(320, 240,
                        [](uint32_t x, uint32_t y) { return (x * 37 + y * 101) * 2654435761u; });
    scaleBuffer(exact.canvas, 0, 0, 320, 240, 0);
    EXPECT_EQ(OutputPicture(exact.canvas), FramePicture(exact.canvas))
        << "an identity zoom copies exactly";
}

// The output and the work picture after each zoom of a step are what a black picture with the
// same zooms drawn by the reference form over it would be, in both layouts, also on a canvas whose
// pooled pictures hold an earlier frame; the zoomed frame reads as black before the first zoom.
// Zooms that write every pixel go straight into the output (the whole frame converted from the
// payload into it) and leave the frame and the work picture to be written when read: the output
// is checked before anything reads them (and the work picture only after the step's last zoom),
// and again with the frame or the work picture read before.
TEST(FrameCanvas, TheOutputAndWorkPictureAreTheReferenceZoomOverBlackOnEveryStep) {
    const std::vector<std::vector<QRectF>> steps = {
        {QRectF(0, 0, 320, 240)},                                // the frame itself
        {QRectF(20, 15, 280, 210)},                              // within the frame: every pixel
        {QRectF(-40, -30, 200, 150)},                            // partly outside: the rest black
        {QRectF(0, 0, 320, 240), QRectF(200, 150, 200, 150)},    // the frame, then partly outside
        {QRectF(20, 15, 280, 210), QRectF(-40, -30, 200, 150)},  // every pixel, then partly
        {QRectF(20, 15, 280, 210), QRectF(0, 0, 320, 240)},      // every pixel, then the frame
        {QRectF(100, 50, 0, 0)},                                 // no size: to the frame's corner
    };
    enum class Reads { OutputFirst, FrameFirst, WorkFirst };
    for (uint32_t layout : {kLayoutBgrBottomUp, kLayoutPlanar420}) {
        const FrameFormat& f = *FindFrameFormatBySize(640, 480, layout);
        const std::vector<uint8_t> first = RandomBytes(f.length, 7),
                                   second = RandomBytes(f.length, 8);
        FrameCanvas canvas;
        for (int round = 0; round < 2; ++round) {
            const std::vector<uint8_t>& payload = round == 0 ? first : second;
            const QImage frame = CreateBitMapFromBuffer(f, payload.data());
            for (const Reads reads : {Reads::OutputFirst, Reads::FrameFirst, Reads::WorkFirst}) {
                for (const auto& zooms : steps) {
                    ASSERT_TRUE(BeginCanvas(canvas, f, payload.data(), RectF{0, 0, 640, 480}));
                    QImage want(640, 480, QImage::Format_RGB32);
                    want.fill(0xff000000u);
                    if (reads == Reads::WorkFirst) {
                        EXPECT_EQ(ZoomedFrame(canvas), want) << "black before the first zoom";
                    }
                    if (reads == Reads::FrameFirst) {
                        EXPECT_EQ(FramePicture(canvas), frame);
                    }
                    for (const QRectF& z : zooms) {
                        scaleBuffer(canvas, z.x(), z.y(), z.width(), z.height(), 0);
                        ScaleImageReference(
                            want, QRectF(0, 0, 640, 480), frame,
                            QRectF(z.x() * 2, z.y() * 2, z.width() * 2, z.height() * 2));
                        const std::string what = "layout " + std::to_string(layout) + " zoom " +
                                                 std::to_string(z.x()) + " round " +
                                                 std::to_string(round) + " reads " +
                                                 std::to_string(static_cast<int>(reads));
                        if (reads == Reads::WorkFirst) {
                            EXPECT_EQ(ZoomedFrame(canvas), want) << what;
                        }
                        EXPECT_EQ(OutputPicture(canvas), want) << what;
                        if (reads != Reads::OutputFirst) {
                            EXPECT_EQ(ZoomedFrame(canvas), want) << what;
                        }
                    }
                    EXPECT_EQ(ZoomedFrame(canvas), want);
                    EXPECT_EQ(FramePicture(canvas), frame) << "the frame itself never changes";
                    EndCanvas(canvas);
                }
            }
        }
    }
}

TEST(FrameCanvas, ScaleBufferOutsideADrawStepFails) {
    FrameCanvas empty;
    try {
        scaleBuffer(empty, 0, 0, 320, 240, 0);
        FAIL();
    } catch (const CAppException& e) {
        EXPECT_STREQ(e.what(), "Failed DrawImage while scaling the buffer.");
    }
}

}  // namespace zorvik
