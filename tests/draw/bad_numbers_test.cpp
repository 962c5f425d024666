// Numbers a script can pass that no picture can honour (no number, infinite, huge) end in the
// operation's failure text, never in undefined arithmetic or a crash.
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "common/exceptions.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/image_registry.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/draw/text_item.h"

namespace zorvik {

namespace {
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Ignores its two arguments, so the background is one flat colour.
uint32_t Grey(uint32_t, uint32_t) {
    return 0x808080;
}

}  // namespace

TEST(BadNumbers, EndInTheOperationsFailureText) {
    EnsureGuiApplication();
    CanvasFixture frame(320, 240, Grey);
    EXPECT_EQ(ThrownText([&] { scaleBuffer(frame.canvas, kNan, 0, 320, 240, 0); }),
              "Failed DrawImage while scaling the buffer.");
    // The same call with a valid first number must succeed after the refused one. It gives the
    // canvas the picture that the later checks compare against.
    scaleBuffer(frame.canvas, 0, 0, 320, 240, 0);
    const QImage before = OutputPicture(frame.canvas);
    QImage sprite(8, 8, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(0xffffffffu);
    // Both hq settings are tried, so that each one must refuse the numbers by itself.
    for (uint8_t hq : {0, 1}) {
        ItemMatrixArgs args;
        args.tx = kInf;
        // Built outside ThrownText, so calcMatrix has to accept the infinite offset without
        // throwing. The failure is expected only once DrawBitmap uses the matrix.
        QTransform m = calcMatrix(nullptr, args);
        EXPECT_EQ(ThrownText([&] {
                      DrawBitmap(frame.canvas, sprite, QRectF(0, 0, 8, 8), {100, 0, hq}, m, false);
                  }),
                  "Failed DrawImage while drawing a bitmap.");
        QTransform identity;
        EXPECT_EQ(ThrownText([&] {
                      drawBufferAnimItem(frame.canvas, kNan, 0, 10, 10, {100, 0, hq}, 0, identity);
                  }),
                  "Failed DrawImage while drawing a bitmap.");
    }
    EXPECT_EQ(frame.canvas.output, before) << "nothing was drawn";

    CImageRegistry registry;
    // One bad value per row, the other kept sound: no number, infinite, finite but far too large,
    // and negative. The first row names the pair type for the braces after it.
    for (auto [w, sx] : {std::pair{kNan, 1.0f}, {10.0f, kInf}, {1e9f, 1.0f}, {10.0f, -1.0f}}) {
        try {
            registry.createSnapAnimItem(frame.canvas, 0, 0, w, 10, sx, 1, 0);
            FAIL() << w << " " << sx;
        } catch (const CGLE& e) {
            EXPECT_EQ(e.ErrorCode(), uint32_t{EINVAL});
        }
    }
    // Here the size is sound and the position is not, which ends in the drawing failure's text
    // instead of a CGLE with EINVAL.
    EXPECT_EQ(
        ThrownText([&] { registry.createSnapAnimItem(frame.canvas, kNan, 0, 10, 10, 1, 1, 0); }),
        "Failed DrawImage while drawing a snap animItem.");

    TextItemArgs text;
    text.text = "x";
    text.fontName = "DejaVu Sans";
    // 1e30 is finite, so a test for infinity alone would let it through. The height stays valid
    // throughout.
    for (auto [size, width] :
         {std::pair{kNan, 100.0f}, {1e30f, 100.0f}, {12.0f, kNan}, {-3.0f, 10.0f}}) {
        text.size = size;
        text.width = width;
        text.height = 50;
        QTransform m;
        EXPECT_EQ(ThrownText([&] { drawTextAnimItem(frame.canvas, text, {}, m); }),
                  "Failed DrawString while rendering text.")
            << size << " " << width;
        // Measuring takes the same arguments but reports its own text.
        EXPECT_EQ(ThrownText([&] { checkStringSize(frame.canvas, text); }),
                  "Caught an exception while checking string size.");
    }
}

}  // namespace zorvik
