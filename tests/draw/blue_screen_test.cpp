/*
 * Checks a keyer that learns a background and then draws only what stands out from it.
 * createBlueScreen takes the first learning frame from its canvas, and each later picture, handed
 * to Foreground or drawn through DrawOn, supplies the next until the keyer is ready. The learned
 * state carries over from one canvas to another, so the order of calls inside a test matters.
 */
#include "zorvik/engine/draw/blue_screen.h"

#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "tests/draw/draw_test_support.h"

namespace zorvik {

namespace {
uint32_t Background(uint32_t, uint32_t) {
    return 0x646464;
}
uint32_t BackgroundLighter(uint32_t, uint32_t) {
    return 0x686868;
}
// The background with a red 20 x 20 square at (100, 100) in front of it.
uint32_t WithSquare(uint32_t x, uint32_t y) {
    return x >= 100 && x < 120 && y >= 100 && y < 120 ? 0xff0000u : 0x666666u;
}

// Draws the keyer on a black output of a fresh 320 x 240 canvas; true when anything was drawn.
bool DrawOn(CBlueScreen& keyer, CanvasFixture& frame) {
    // The last argument, 1, makes the output black, so a non-zero pixel can come only from the
    // keyer; (110, 110) lies inside WithSquare's square.
    scaleBuffer(frame.canvas, 0, 0, 320, 240, 1);
    QTransform m;
    drawBSAnimItem(frame.canvas, keyer, {}, m);
    return Rgb(frame.canvas.output, 110, 110) != 0;
}
}  // namespace

TEST(BlueScreen, AlphaRamp) {
    struct Case {
        int distance, tolerance, alpha;
    };
    // Alpha rises linearly from 0 at half the tolerance to 255 at one and a half times it,
    // fractions dropped: for 30, distance 40 gives (40 - 15) * 255 / 30 = 212.5, so 212. Tolerance
    // 0 leaves a hard step between distances 0 and 1.
    for (const Case c : {Case{0, 30, 0}, Case{14, 30, 0}, Case{15, 30, 0}, Case{30, 30, 127},
                         Case{40, 30, 212}, Case{45, 30, 255}, Case{46, 30, 255}, Case{0, 0, 0},
                         Case{1, 0, 255}, Case{255, 255, 127}}) {
        EXPECT_EQ(CBlueScreen::AlphaOfDistance(c.distance, c.tolerance), c.alpha)
            << c.distance << " / " << c.tolerance;
    }
}

TEST(BlueScreen, LearnsFromFourFramesThenKeysTheForeground) {
    CanvasFixture first(320, 240, Background);
    std::unique_ptr<CBlueScreen> keyer = createBlueScreen(first.canvas, 10);
    EXPECT_EQ(keyer->LearningLeft(), 3);

    CanvasFixture lighter(320, 240, BackgroundLighter);
    EXPECT_EQ(keyer->Foreground(FramePicture(lighter.canvas)), nullptr) << "second learning frame";
    EXPECT_EQ(keyer->Foreground(FramePicture(first.canvas)), nullptr) << "third learning frame";
    const QImage* learnt = keyer->Foreground(FramePicture(first.canvas));
    ASSERT_NE(learnt, nullptr) << "the fourth completes learning and gives a foreground";
    EXPECT_EQ(qAlpha(learnt->pixel(5, 5)), 0);
    EXPECT_EQ(keyer->GetState(), CBlueScreen::kReady);
    CanvasFixture square(320, 240, WithSquare);
    EXPECT_TRUE(DrawOn(*keyer, square));
    EXPECT_EQ(Rgb(square.canvas.output, 110, 110), 0xff0000u);
    EXPECT_EQ(Rgb(square.canvas.output, 50, 50), 0u) << "0x66 lies in the learned 0x64..0x68";
    EXPECT_EQ(Rgb(square.canvas.output, 119, 119), 0xff0000u);
    EXPECT_EQ(Rgb(square.canvas.output, 121, 121), 0u);
}

TEST(BlueScreen, AFrameOfAnotherSizeStopsItForGood) {
    CanvasFixture small(320, 240, Background);
    std::unique_ptr<CBlueScreen> keyer = createBlueScreen(small.canvas, 0);
    CanvasFixture square(320, 240, WithSquare);
    // Creation used the first of the four learning frames, so these three draws finish learning
    // and the next one can key.
    for (int i = 0; i < 3; ++i) {
        DrawOn(*keyer, small);
    }
    EXPECT_TRUE(DrawOn(*keyer, square));
    CanvasFixture vga(640, 480, WithSquare);
    EXPECT_FALSE(DrawOn(*keyer, vga));
    EXPECT_EQ(keyer->GetState(), CBlueScreen::kFailed);
    EXPECT_FALSE(DrawOn(*keyer, square)) << "failed for good";
}

TEST(BlueScreen, NeedsAFrameToLearnFrom) {
    // This canvas was never begun, so it holds no frame.
    FrameCanvas empty;
    try {
        createBlueScreen(empty, 10);
        FAIL();
    } catch (const CAppException& e) {
        EXPECT_STREQ(e.what(), "Error while creating the bluescreen.");
    }
}

}  // namespace zorvik
