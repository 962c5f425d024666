// The layers that items drawn with high quality keep between frames: a repeated draw blends the
// kept layer instead of sampling again and gives the reference's pixels on every frame (also over
// a frame that changed under it); each kind of change is seen, and the draw after it is the new
// draw's picture.
#include "zorvik/engine/draw/item_layers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/draw_bitmap.h"

namespace zorvik {

namespace {
QImage Sprite(int w, int h, uint32_t seed) {
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t a = random() & 0xff;
            image.setPixel(x, y,
                           qPremultiply(qRgba(random() & 0xff, random() & 0xff, random() & 0xff,
                                              static_cast<int>(a))));
        }
    }
    return image;
}

uint32_t Stripes(uint32_t x, uint32_t y) {
    return ((x / 7 + y / 5) % 3) * 0x405060u + 0x102030u;
}
uint32_t Checks(uint32_t x, uint32_t y) {
    return (((x / 4) ^ (y / 4)) & 1) ? 0xc0a080u : 0x203040u;
}

// What one draw of the item is: the picture, its part, the script's matrix, the frame, alpha and
// quality.
struct DrawState {
    QImage picture;
    QRectF source;
    QTransform matrix;
    int frameWidth = 320, frameHeight = 240;
    uint32_t (*frameColours)(uint32_t, uint32_t) = Stripes;
    uint8_t alpha = 80;
    uint8_t highQuality = 1;
};

DrawState Start() {
    DrawState state;
    state.picture = Sprite(23, 17, 1);
    state.source = QRectF(0, 0, 23, 17);
    QTransform m;
    m.translate(60.25, 40.5);
    m.rotate(21);
    state.matrix = m;
    return state;
}

// Draws the item once through `layers` on a new frame; returns the first pixel that differs from
// the reference draw of the same state ("" when none).
std::string DrawAndCompare(CItemLayers& layers, const DrawState& state) {
    CanvasFixture fixture(state.frameWidth, state.frameHeight, state.frameColours);
    FrameCanvas& canvas = fixture.canvas;
    scaleBuffer(canvas, 0, 0, 320, 240, 0);
    QTransform matrix = state.matrix;
    const QImage before = OutputPicture(canvas).copy();
    DrawBitmap(canvas, state.picture, state.source, {state.alpha, 0, state.highQuality}, matrix,
               false, {&layers, CItemLayers::PictureItem(&layers, nullptr)});
    QImage want = before;
    if (state.highQuality == 0) {
        DrawSmoothReference(want, state.picture, state.source, matrix, OpacityOfAlpha(state.alpha));
    } else {
        DrawBicubicReference(want, state.picture, state.source, matrix,
                             OpacityOfAlpha(state.alpha));
    }
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            if (want.pixel(x, y) != canvas.output.pixel(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

struct ChangeCase {
    const char* name;
    std::function<void(DrawState&)> change;
    bool samplesAgain;        // the change needs a new sampling of the picture (high quality)
    bool samplesAgainSmooth;  // and bilinear, whose layer holds its opacity
};

const ChangeCase kChanges[] = {
    {"OtherPicture", [](DrawState& s) { s.picture = Sprite(23, 17, 2); }, true, true},
    {"PictureChangedInPlace", [](DrawState& s) { s.picture.setPixel(3, 4, 0xff00ff00u); }, true,
     true},
    {"Translation", [](DrawState& s) { s.matrix.translate(0.5, 0); }, true, true},
    {"Rotation", [](DrawState& s) { s.matrix.rotate(1); }, true, true},
    {"Scale", [](DrawState& s) { s.matrix.scale(1.0, 0.999); }, true, true},
    {"SourceRect", [](DrawState& s) { s.source = QRectF(1, 0, 22, 17); }, true, true},
    {"FrameSize",
     [](DrawState& s) {
         s.frameWidth = 640;
         s.frameHeight = 480;
     },
     true, true},
    {"OtherQualityDrawBetween", [](DrawState& s) { s.highQuality ^= 1; }, true, true},
    {"Alpha", [](DrawState& s) { s.alpha = 35; }, false, true},
    {"FrameContent", [](DrawState& s) { s.frameColours = Checks; }, false, false},
};

// A change case in either quality (1 bicubic, 0 bilinear).
class ItemLayers : public ::testing::TestWithParam<std::tuple<size_t, uint8_t>> {};

TEST_P(ItemLayers, EachChangeIsSeenAndEveryFrameIsTheReferenceDraw) {
    EnsureGuiApplication();
    const ChangeCase& c = kChanges[std::get<0>(GetParam())];
    const uint8_t quality = std::get<1>(GetParam());
    const bool again = quality != 0 ? c.samplesAgain : c.samplesAgainSmooth;
    CItemLayers layers;
    DrawState state = Start();
    state.highQuality = quality;
    // The first draw samples onto the frame, the second makes the layer, later ones blend it.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(DrawAndCompare(layers, state), "") << "frame " << frame;
    }
    ASSERT_EQ(layers.Samplings(), 2u);
    ASSERT_GT(layers.Pixels(), 0u);

    c.change(state);
    const size_t before = layers.Samplings();
    EXPECT_EQ(DrawAndCompare(layers, state), "") << "the draw after the change";
    size_t between = 0;
    if (state.highQuality != quality) {  // back to the first quality: the item kept nothing
        EXPECT_EQ(layers.Pixels(), 0u);
        state.highQuality = quality;
        EXPECT_EQ(DrawAndCompare(layers, state), "") << "the draw in the first quality after";
        between = 1;
    }
    EXPECT_EQ(layers.Samplings(), before + between + (again ? 1 : 0));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(DrawAndCompare(layers, state), "") << "frame " << frame << " after the change";
    }
    EXPECT_EQ(layers.Samplings(), before + between + (again ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(Changes, ItemLayers,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kChanges)),
                                            ::testing::Values(uint8_t{1}, uint8_t{0})),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, uint8_t>>& param) {
                             return std::string(kChanges[std::get<0>(param.param)].name) +
                                    (std::get<1>(param.param) != 0 ? "Bicubic" : "Bilinear");
                         });

TEST(ItemLayersBounds, ItemsAreKeptApartAndForgotten) {
    EnsureGuiApplication();
    CItemLayers layers;
    QImage target(64, 48, QImage::Format_RGB32);
    target.fill(0xff204060u);
    const QImage a = Sprite(9, 9, 3), b = Sprite(9, 9, 4);
    const QTransform m = QTransform::fromTranslate(3.5, 2.25);
    int owners[2];
    const auto first = CItemLayers::PictureItem(&owners[0], nullptr);
    const auto second = CItemLayers::PictureItem(&owners[1], nullptr);
    for (int i = 0; i < 3; ++i) {
        layers.Draw(first, target, a, QRectF(0, 0, 9, 9), m, 1.0f);
        layers.Draw(second, target, b, QRectF(0, 0, 9, 9), m, 1.0f);
    }
    EXPECT_EQ(layers.Samplings(), 4u);  // two items with two pictures do not take each other's
    const size_t both = layers.Pixels();
    layers.Forget(first);
    EXPECT_EQ(layers.Pixels(), both / 2);
    layers.Draw(first, target, a, QRectF(0, 0, 9, 9), m, 1.0f);
    EXPECT_EQ(layers.Samplings(), 5u);  // a forgotten item starts again
    layers.Clear();
    EXPECT_EQ(layers.Pixels(), 0u);
}

TEST(ItemLayersBounds, LayersStayWithinTheirPixelBudget) {
    EnsureGuiApplication();
    CItemLayers layers;
    QImage target(1280, 960, QImage::Format_RGB32);
    target.fill(0xff000000u);
    const QImage picture = Sprite(640, 480, 5);
    const QTransform m(2, 0, 0, 2, 0.5, 0.5);  // a layer of the whole target each
    std::unique_ptr<int[]> owners(new int[6]);
    for (int i = 0; i < 6; ++i) {
        for (int frame = 0; frame < 2; ++frame) {
            layers.Draw(CItemLayers::PictureItem(&owners[i], nullptr), target, picture,
                        QRectF(0, 0, 640, 480), m, 1.0f);
        }
        EXPECT_LE(layers.Pixels(), CItemLayers::kMaxPixels) << i;
    }
    // The item drawn last kept its layer: its next draw only blends.
    const size_t samplings = layers.Samplings();
    layers.Draw(CItemLayers::PictureItem(&owners[5], nullptr), target, picture,
                QRectF(0, 0, 640, 480), m, 1.0f);
    EXPECT_EQ(layers.Samplings(), samplings);
}
}  // namespace

}  // namespace zorvik
