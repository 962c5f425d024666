/*
 * Checks how pictures land on the output: their size, blending and position under zoom, and the
 * error when there is no output. The drawing tests begin a canvas, call scaleBuffer to set the
 * zoom and create the output, then draw and read pixels back. Positions are in script units, 320 x
 * 240 for the whole frame whatever its pixel size, so they double on a 640 x 480 frame.
 */
#include "zorvik/engine/draw/draw_bitmap.h"

#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/item_matrix.h"

namespace zorvik {

namespace {
uint32_t Grey(uint32_t, uint32_t) {
    return 0x808080;
}
uint32_t LeftRedRightBlue(uint32_t x, uint32_t) {
    return x < 320 ? 0xff0000 : 0x0000ff;
}

QImage Solid(int w, int h, uint32_t argb) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(argb);
    return image;
}

// The number of output pixels whose colour is `rgb`.
int CountColour(const QImage& image, uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += Rgb(image, x, y) == rgb;
        }
    }
    return n;
}
}  // namespace

TEST(DrawBitmap, ScriptSizedPictureCoversTheWholeVgaFrameInBothQualities) {
    for (uint8_t hq : {0, 1}) {
        CanvasFixture vga(640, 480, Grey);
        scaleBuffer(vga.canvas, 0, 0, 320, 240, 0);
        QTransform identity;
        DrawBitmap(vga.canvas, Solid(320, 240, 0xff00ff00), QRectF(0, 0, 320, 240), {100, 0, hq},
                   identity, false);
        // Blank was 0, so the output starts as the grey frame; a border pixel that let grey
        // through would lower the count below 307200.
        EXPECT_EQ(CountColour(vga.canvas.output, 0x00ff00), 640 * 480) << "hq " << int(hq);
        EXPECT_FLOAT_EQ(static_cast<float>(identity.m11()), 2.0f) << "the matrix keeps the change";
    }
}

TEST(DrawBitmap, AlphaPercentages) {
    struct Case {
        uint8_t alpha;
        int red;  // expected red byte over black
    };
    // Half of 255 is 127.5, hence 128 with a margin of 2 for rounding; 250 is treated as 100.
    for (const Case c : {Case{0, 0}, Case{50, 128}, Case{100, 255}, Case{250, 255}}) {
        for (uint8_t hq : {0, 1}) {
            CanvasFixture frame(320, 240, Grey);
            scaleBuffer(frame.canvas, 0, 0, 320, 240, 1);
            QTransform m;
            DrawBitmap(frame.canvas, Solid(20, 20, 0xffff0000), QRectF(0, 0, 20, 20),
                       {c.alpha, 0, hq}, m, false);
            EXPECT_NEAR(qRed(frame.canvas.output.pixel(10, 10)), c.red, 2)
                << "alpha " << int(c.alpha) << " hq " << int(hq);
            EXPECT_EQ(Rgb(frame.canvas.output, 30, 30), 0u) << "outside the picture";
        }
    }
}

TEST(DrawBitmap, TheSameMatrixDrawnTwiceIsScaledTwice) {
    CanvasFixture vga(640, 480, Grey);
    scaleBuffer(vga.canvas, 0, 0, 320, 240, 1);
    QTransform m;
    const QImage square = Solid(10, 10, 0xffffffff);
    DrawBitmap(vga.canvas, square, QRectF(0, 0, 10, 10), {}, m, false);
    EXPECT_EQ(CountColour(vga.canvas.output, 0xffffff), 20 * 20);
    // The first call left m doubled, so this one doubles it again: 10 units become 20 and then 40
    // pixels a side. Drawing at an unchanged size needs a fresh matrix each time.
    DrawBitmap(vga.canvas, square, QRectF(0, 0, 10, 10), {}, m, false);
    EXPECT_EQ(CountColour(vga.canvas.output, 0xffffff), 40 * 40);
}

TEST(DrawBitmap, FollowZoomKeepsTheItemOnItsSpotOfTheZoomedPicture) {
    CanvasFixture frame(320, 240, Grey);
    scaleBuffer(frame.canvas, 160, 120, 160, 120, 1);  // zoom onto the bottom-right quarter
    // The position is in script units of the unzoomed frame; the second option, 1, makes the draw
    // apply the zoom's offset and factor to it.
    QTransform m = QTransform::fromTranslate(170, 130);
    DrawBitmap(frame.canvas, Solid(5, 5, 0xffffffff), QRectF(0, 0, 5, 5), {100, 1, 0}, m, false);
    // (170, 130) is (10, 10) into the zoomed quarter, which is doubled: 20, 20 .. 30, 30.
    EXPECT_EQ(Rgb(frame.canvas.output, 21, 21), 0xffffffu);
    EXPECT_EQ(Rgb(frame.canvas.output, 29, 29), 0xffffffu);
    EXPECT_EQ(Rgb(frame.canvas.output, 31, 31), 0u);
    EXPECT_EQ(Rgb(frame.canvas.output, 19, 19), 0u);
}

TEST(DrawBitmap, BufferItemCopiesTheFrameRegionAtItsPlace) {
    CanvasFixture vga(640, 480, LeftRedRightBlue);
    scaleBuffer(vga.canvas, 0, 0, 320, 240, 1);
    QTransform m = QTransform::fromTranslate(0, 100);
    // Script rectangle (150, 0, 20, 10): 10 units of red then 10 of blue, drawn at (0, 100).
    drawBufferAnimItem(vga.canvas, 150, 0, 20, 10, {}, 0, m);
    // In frame pixels the source spans x 300 to 339, 20 red columns then 20 blue, and lands at x 0
    // to 39, y 200 to 219. The last two probes lie to the right of it and above it, on the black
    // output.
    EXPECT_EQ(Rgb(vga.canvas.output, 5, 205), 0xff0000u);
    EXPECT_EQ(Rgb(vga.canvas.output, 35, 215), 0x0000ffu);
    EXPECT_EQ(Rgb(vga.canvas.output, 45, 205), 0u);
    EXPECT_EQ(Rgb(vga.canvas.output, 5, 195), 0u);
}

TEST(DrawBitmap, FailsBeforeScaleBuffer) {
    CanvasFixture frame(320, 240, Grey);
    QTransform m;
    try {
        // The canvas is begun but has no output picture until scaleBuffer runs, so there is
        // nothing to draw into.
        DrawBitmap(frame.canvas, Solid(5, 5, 0xffffffff), QRectF(0, 0, 5, 5), {}, m, false);
        FAIL();
    } catch (const CAppException& e) {
        EXPECT_STREQ(e.what(), "Failed DrawImage while drawing a bitmap.");
    }
}

}  // namespace zorvik
