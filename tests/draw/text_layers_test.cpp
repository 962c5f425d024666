// The rendered texts that text items keep between frames: a repeated text blends what it kept and
// gives the pixels of a fresh rendering on every frame (also over a frame that changed under it);
// each kind of change is seen and renders anew; the kept renderings stay within their bounds; and
// the rendering agrees with QPainter drawing straight onto the frame.
#include "zorvik/engine/draw/text_layers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "frame/frame_format.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/text_item.h"

namespace zorvik {

namespace {
uint32_t Stripes(uint32_t x, uint32_t y) {
    return ((x / 7 + y / 5) % 3) * 0x405060u + 0x102030u;
}
uint32_t Noise(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9e3779b1u ^ (y + 17) * 0x85ebca6bu;
    h ^= h >> 13;
    return (h * 0xc2b2ae35u) & 0xffffffu;
}

// One text item as a script draws it: its words and layout, its paint, its matrix and the frame
// it is drawn on.
struct TextState {
    TextItemArgs args;
    TextPaint paint{255, 255, 255, 100, 0, 1};
    QTransform matrix;
    uint32_t frameWidth = 640, frameHeight = 480;
    uint32_t (*frameColours)(uint32_t, uint32_t) = Noise;
    QRectF zoom{0, 0, 320, 240};
};

TextState Card() {
    TextState s;
    s.args.text = "Be right back";
    s.args.fontName = "DejaVu Sans";
    s.args.size = 34;
    s.args.style = 1;
    s.args.hAlign = 1;
    s.args.vAlign = 1;
    s.args.width = 320;
    s.args.height = 48;
    s.matrix = QTransform::fromTranslate(0, 132);
    return s;
}

// A canvas whose frame can be drawn again and again (its text layers live on).
struct Frames {
    std::unique_ptr<CanvasFixture> fixture;
    uint32_t width = 0, height = 0;
    uint32_t (*colours)(uint32_t, uint32_t) = nullptr;

    FrameCanvas& Begin(const TextState& s) {
        if (!fixture || width != s.frameWidth || height != s.frameHeight ||
            colours != s.frameColours) {
            // A new payload; the canvas (and what it keeps) moves over.
            auto next =
                std::make_unique<CanvasFixture>(s.frameWidth, s.frameHeight, s.frameColours);
            if (fixture) {
                next->canvas.texts = std::move(fixture->canvas.texts);
            }
            fixture = std::move(next);
            width = s.frameWidth;
            height = s.frameHeight;
            colours = s.frameColours;
        }
        const FrameFormat* format = FindFrameFormatBySize(width, height, kLayoutBgrBottomUp);
        const RectF whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
        EXPECT_TRUE(BeginCanvas(fixture->canvas, *format, fixture->payload.data(), whole));
        FrameCanvas& canvas = fixture->canvas;
        scaleBuffer(canvas, s.zoom.x(), s.zoom.y(), s.zoom.width(), s.zoom.height(), 0);
        return canvas;
    }
};

// The first pixel where two pictures differ, "" when none.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return "sizes differ";
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

// The state drawn on a canvas of its own that never drew anything before.
QImage FreshDraw(const TextState& s) {
    Frames frames;
    FrameCanvas& canvas = frames.Begin(s);
    QTransform m = s.matrix;
    drawTextAnimItem(canvas, s.args, s.paint, m);
    return OutputPicture(canvas).copy();
}

QImage Draw(Frames& frames, const TextState& s) {
    FrameCanvas& canvas = frames.Begin(s);
    QTransform m = s.matrix;
    drawTextAnimItem(canvas, s.args, s.paint, m);
    return OutputPicture(canvas).copy();
}

struct ChangeCase {
    const char* name;
    std::function<void(TextState&)> change;
    bool rendersAgain;
};

const ChangeCase kChanges[] = {
    {"Text", [](TextState& s) { s.args.text = "Be right back."; }, true},
    {"Font", [](TextState& s) { s.args.fontName = "DejaVu Serif"; }, true},
    {"Size", [](TextState& s) { s.args.size = 33.5f; }, true},
    {"Style", [](TextState& s) { s.args.style = 0; }, true},
    {"Alignment", [](TextState& s) { s.args.hAlign = 0; }, true},
    {"Trimming",
     [](TextState& s) {
         s.args.width = 120;
         s.args.trimming = 3;
     },
     true},
    {"Box", [](TextState& s) { s.args.height = 30; }, true},
    {"Colour", [](TextState& s) { s.paint.green = 200; }, true},
    {"Alpha", [](TextState& s) { s.paint.alpha = 40; }, true},
    {"Shadow", [](TextState& s) { s.paint.shadow = 0; }, true},
    {"Translation", [](TextState& s) { s.matrix.translate(0.25, 0); }, true},
    {"Rotation", [](TextState& s) { s.matrix.rotate(3); }, true},
    {"Zoom",
     [](TextState& s) {
         s.paint.followZoom = 1;
         s.zoom = QRectF(40, 30, 240, 180);
     },
     true},
    {"FrameSize",
     [](TextState& s) {
         s.frameWidth = 320;
         s.frameHeight = 240;
     },
     true},
    {"FrameContent", [](TextState& s) { s.frameColours = Stripes; }, false},
};

class TextLayersChange : public ::testing::TestWithParam<size_t> {};

TEST_P(TextLayersChange, EachChangeIsSeenAndEveryFrameIsAFreshRendering) {
    EnsureGuiApplication();
    const ChangeCase& c = kChanges[GetParam()];
    Frames frames;
    TextState state = Card();
    const QImage want = FreshDraw(state);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(FirstDifference(Draw(frames, state), want), "") << "frame " << frame;
    }
    CTextLayers& layers = frames.fixture->canvas.texts;
    ASSERT_EQ(layers.Renders(), 1u);

    const QImage before = want;
    c.change(state);
    const QImage changed = FreshDraw(state);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(FirstDifference(Draw(frames, state), changed), "") << "frame " << frame;
    }
    CTextLayers& after = frames.fixture->canvas.texts;
    EXPECT_EQ(after.Renders(), c.rendersAgain ? 2u : 1u);
    if (c.rendersAgain) {
        EXPECT_NE(FirstDifference(changed, before), "") << "the change shows";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TextLayersChange,
                         ::testing::Range<size_t>(0, std::size(kChanges)),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             return std::string(kChanges[param.param].name);
                         });

// How far the layered draw lies from QPainter drawing straight onto the frame: the largest
// difference in a channel and the pixels that differ.
struct Agreement {
    int largest = 0;
    int pixels = 0;
    int inked = 0;  // pixels the reference changed
};

Agreement CompareWithReference(const TextState& s) {
    const QImage layered = FreshDraw(s);
    Frames frames;
    FrameCanvas& canvas = frames.Begin(s);
    const QImage background = OutputPicture(canvas).copy();
    QTransform m = s.matrix;
    DrawTextItemReference(canvas, s.args, s.paint, m);
    const QImage& reference = OutputPicture(canvas);
    Agreement a;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb p = layered.pixel(x, y), q = reference.pixel(x, y);
            a.inked += q != background.pixel(x, y) ? 1 : 0;
            if (p != q) {
                ++a.pixels;
                a.largest =
                    std::max({a.largest, std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        }
    }
    return a;
}

// Glyphs that QPainter fills as outlines (large ones) are one fill per pass, so the layered draw
// is exact; small glyphs are blitted one by one and an underline is a fill of its own, and where
// two fills of a pass share a pixel the two blends may round one step apart from the one blend
// of what they left together.
TEST(TextLayersReference, AgreesWithQPainterOnTheFrame) {
    EnsureGuiApplication();
    struct Case {
        const char* name;
        std::function<void(TextState&)> make;
        bool exact;
    };
    const Case cases[] = {
        {"card", [](TextState&) {}, true},
        {"card_fading", [](TextState& s) { s.paint.alpha = 40; }, true},
        {"turned_and_clipped",
         [](TextState& s) {
             s.matrix.rotate(17);
             s.args.width = 150;
         },
         true},
        {"small_two_lines",
         [](TextState& s) {
             s.args.text = "Back in a moment... and a second line";
             s.args.size = 15;
             s.args.style = 2;
             s.args.width = 200;
             s.args.height = 60;
         },
         false},
        {"small_unclipped_on_a_small_frame",
         [](TextState& s) {
             s.args.text = "AVAWAY fi Tj";
             s.args.size = 12;
             s.args.width = 0;
             s.args.height = 0;
             s.frameWidth = 320;
             s.frameHeight = 240;
             s.matrix = QTransform::fromTranslate(20.3, 30.6);
         },
         false},
        {"underlined_far_near",
         [](TextState& s) {
             s.args.style = 4;
             s.args.hAlign = 2;
             s.args.vAlign = 0;
             s.paint.red = 40;
         },
         false},
    };
    for (const Case& c : cases) {
        TextState s = Card();
        c.make(s);
        const Agreement a = CompareWithReference(s);
        EXPECT_GT(a.inked, 100) << c.name;
        EXPECT_LE(a.largest, 1) << c.name;
        if (c.exact) {
            EXPECT_EQ(a.pixels, 0) << c.name;
        } else {
            EXPECT_LE(a.pixels * 100, a.inked) << c.name << ": at most 1 % of the ink";
        }
    }
}

TEST(TextLayersBounds, TextsAreKeptApartWithinTheirBoundsAndAgeOut) {
    EnsureGuiApplication();
    Frames frames;
    TextState state = Card();
    // More texts than there are entries: the table stays full, the last one drawn kept.
    for (size_t i = 0; i < CTextLayers::kMaxEntries + 5; ++i) {
        state.args.text = "Text " + std::to_string(i);
        Draw(frames, state);
        EXPECT_LE(frames.fixture->canvas.texts.Entries(), CTextLayers::kMaxEntries);
        EXPECT_LE(frames.fixture->canvas.texts.Pixels(), CTextLayers::kMaxPixels);
    }
    CTextLayers& layers = frames.fixture->canvas.texts;
    const size_t renders = layers.Renders();
    EXPECT_EQ(renders, CTextLayers::kMaxEntries + 5);
    const QImage last = Draw(frames, state);
    EXPECT_EQ(layers.Renders(), renders);
    EXPECT_EQ(FirstDifference(last, FreshDraw(state)), "");
    // Two texts drawn in the same frames keep each their own rendering.
    TextState other = state;
    other.args.text = "Other";
    for (int frame = 0; frame < 2; ++frame) {
        FrameCanvas& canvas = frames.Begin(state);
        QTransform a = state.matrix, b = other.matrix;
        drawTextAnimItem(canvas, state.args, state.paint, a);
        drawTextAnimItem(canvas, other.args, other.paint, b);
    }
    EXPECT_EQ(layers.Renders(), renders + 1);
    // Frames without the texts: after kStepsKept of them nothing is kept.
    for (uint64_t step = 0; step <= CTextLayers::kStepsKept + 1; ++step) {
        frames.Begin(state);
    }
    EXPECT_EQ(layers.Entries(), 0u);
    EXPECT_EQ(layers.Pixels(), 0u);
}

TEST(TextLayersBounds, AFailedRenderingKeepsNothingAndTheNextDrawRenders) {
    EnsureGuiApplication();
    Frames frames;
    TextState state = Card();
    state.args.fontName = "No Such Family Zorvik";
    for (int attempt = 0; attempt < 2; ++attempt) {
        FrameCanvas& canvas = frames.Begin(state);
        QTransform m = state.matrix;
        EXPECT_THROW(drawTextAnimItem(canvas, state.args, state.paint, m), std::exception);
    }
    EXPECT_EQ(frames.fixture->canvas.texts.Renders(), 0u);
    state = Card();
    EXPECT_EQ(FirstDifference(Draw(frames, state), FreshDraw(state)), "");
    EXPECT_EQ(frames.fixture->canvas.texts.Renders(), 1u);
}
}  // namespace

}  // namespace zorvik
