#include "zorvik/engine/draw/bicubic.h"

#include <gtest/gtest.h>

#include "tests/draw/draw_test_support.h"

namespace zorvik {

namespace {
// Red rises by 8 per column; green is a fixed pattern.
QImage Ramp(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgba(8 * x, (x * 37 + y * 11) & 0xff, 0, 255));
        }
    }
    return image;
}

QImage Black(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xff000000u);
    return image;
}
}  // namespace

TEST(Bicubic, IntegerTranslationCopiesExactly) {
    const QImage source = Ramp(20, 10);
    QImage target = Black(40, 30);
    DrawBicubic(target, source, QRectF(2, 1, 15, 8), QTransform::fromTranslate(5, 7), 1.0f);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 20 && y >= 7 && y < 15;
            ASSERT_EQ(Rgb(target, x, y), inside ? Rgb(source, x - 3, y - 6) : 0u) << x << "," << y;
        }
    }
}

TEST(Bicubic, EnlargingReproducesALinearRamp) {
    // Cubic convolution reproduces linear functions: away from the edges the doubled ramp rises by
    // 4 per target column, centred between source pixels.
    const QImage source = Ramp(20, 4);
    QImage target = Black(40, 8);
    DrawBicubic(target, source, QRectF(0, 0, 20, 4), QTransform(2, 0, 0, 2, 0, 0), 1.0f);
    for (int x = 6; x < 34; ++x) {
        const double expected = 8.0 * ((x + 0.5) / 2.0 - 0.5);
        EXPECT_NEAR(qRed(target.pixel(x, 4)), expected, 1.0) << x;
    }
}

TEST(Bicubic, ShrinkingGivesTheMeanOfTheCoveredPixels) {
    const QImage shrunk =
        ResizeBicubic(Ramp(32, 8), QRectF(0, 0, 32, 8), QSize(8, 2), QSizeF(8, 2));
    ASSERT_EQ(shrunk.size(), QSize(8, 2));
    for (int x = 2; x < 6; ++x) {
        // Target pixel x covers source columns 4x .. 4x + 3, whose mean red is 8 * (4x + 1.5).
        EXPECT_NEAR(qRed(shrunk.pixel(x, 1)), 8.0 * (4 * x + 1.5), 1.0) << x;
    }
}

}  // namespace zorvik
