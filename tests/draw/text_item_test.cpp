/*
 * Tests drawing and measuring of text items, together with the rules beneath them for alpha, font
 * style, line trimming and path shortening. Most drawing tests start from a blanked black output,
 * so any pixel that is not black is ink. Measuring works on a canvas that has not been scaled,
 * whereas drawing needs scaleBuffer first. Expected sizes come from the metrics of the same font
 * on the canvas's work picture, not from fixed numbers, so they follow the installed font.
 */
#include "zorvik/engine/draw/text_item.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <set>

#include "common/exceptions.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/text_layout.h"

namespace zorvik {

namespace {
uint32_t Black(uint32_t, uint32_t) {
    return 0;
}

TextItemArgs Args(const char* text, float width, float height) {
    TextItemArgs args;
    args.text = text;
    args.fontName = "DejaVu Sans";
    args.size = 20;
    args.width = width;
    args.height = height;
    return args;
}

struct TextFixture : ::testing::Test {
    // Qt's font classes need a GUI application object, so one must exist before a test body uses
    // them.
    void SetUp() override { EnsureGuiApplication(); }
    CanvasFixture frame{320, 240, Black};
    // Run before each draw, both because drawing fails without it and because it removes the ink
    // of the previous one.
    void Blank() { scaleBuffer(frame.canvas, 0, 0, 320, 240, 1); }
    QImage Drawn(const TextItemArgs& args, const TextPaint& paint = {255, 255, 255, 100, 0, 0}) {
        Blank();
        QTransform m;
        drawTextAnimItem(frame.canvas, args, paint, m);
        return frame.canvas.output;
    }
    // The bounding box of the pixels that are not black.
    static QRect Inked(const QImage& image) {
        // Uniting with a null rectangle returns the other one, so the first inked pixel starts the
        // box and a picture without ink gives an empty result.
        QRect r;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (Rgb(image, x, y) != 0) {
                    r |= QRect(x, y, 1, 1);
                }
            }
        }
        return r;
    }
    qreal LineHeight() {
        QFont font("DejaVu Sans");
        font.setPointSizeF(20);
        // A point size becomes pixels through the device's resolution, so the metrics must be
        // taken for the work picture to match the measured text. The size of 20 has to stay equal
        // to the one in Args.
        return QFontMetricsF(font, &frame.canvas.work).lineSpacing();
    }
};

}  // namespace

TEST(TextAlpha, ByteRule) {
    // The bytes are pinned exactly, because the rule is not a rounded alpha * 2.55: 20 gives 50,
    // not 51. Values above 100 saturate at 255.
    const std::pair<int, int> cases[] = {{0, 0},    {20, 50},  {40, 101},  {60, 152},
                                         {80, 203}, {99, 252}, {100, 255}, {250, 255}};
    for (auto [alpha, byte] : cases) {
        EXPECT_EQ(TextAlphaByte(static_cast<uint8_t>(alpha)), byte) << alpha;
    }
}

TEST(TextStyle, FallbackOrder) {
    struct Case {
        int index;
        std::set<int> offered;
        int expected;
    };
    const std::set<int> all{0, 1, 2, 3, 4, 8};
    // Index 5 stands for style 8, and an unknown index such as 9 falls back to 0. When the wanted
    // style is not offered the first offered one is taken, so 3 with {1, 2} gives 1. When nothing
    // is offered the request is returned unchanged.
    for (const Case& c : {Case{3, all, 3}, Case{5, all, 8}, Case{9, all, 0}, Case{3, {0, 1}, 0},
                          Case{3, {1, 2}, 1}, Case{0, {2, 3}, 2}, Case{2, {}, 2}}) {
        EXPECT_EQ(PickFontStyle(c.index, [&](int s) { return c.offered.count(s) > 0; }), c.expected)
            << "index " << c.index;
    }
}

TEST_F(TextFixture, AFamilyWithoutBoldItalicDrawsTheFirstStyleItOffers) {
    QString family;
    for (const QString& f : QFontDatabase::families()) {
        if (FamilyOffersStyle(f, kStyleRegular) &&
            !FamilyOffersStyle(f, kStyleBold | kStyleItalic)) {
            family = f;
            break;
        }
    }
    // The test depends on the fonts installed, so without a suitable family it is skipped rather
    // than failed.
    if (family.isEmpty()) {
        GTEST_SKIP() << "every installed family has bold italic";
    }
    TextItemArgs args = Args("Fallback", 300, 100);
    args.fontName = family.toStdString();
    args.style = 0;
    const QImage regular = Drawn(args);
    args.style = 3;
    // The fallback has to draw exactly the same pixels as an explicit request for regular.
    EXPECT_EQ(Drawn(args), regular) << family.toStdString();
    EXPECT_TRUE(FamilyOffersStyle("DejaVu Sans", kStyleBold));
    args = Args("Bold", 300, 100);
    args.style = 1;
    const QImage bold = Drawn(args);
    args.style = 0;
    const QImage regularDejaVu = Drawn(args);
    // Shows that the style reaches the drawing at all. If it were ignored, the equality above
    // would hold for the wrong reason.
    EXPECT_NE(regularDejaVu, bold);
    for (uint8_t decorated : {4, 5}) {  // underline, strikeout
        args.style = decorated;
        EXPECT_NE(Drawn(args), regularDejaVu) << int(decorated);
    }
}

TEST_F(TextFixture, MissingFontAndMissingPicturesFail) {
    TextItemArgs missing = Args("x", 100, 100);
    missing.fontName = "No Such Family Zorvik";
    // With the output prepared, the font is the only thing left that can make the draw fail.
    Blank();
    QTransform m;
    EXPECT_EQ(ThrownText([&] { drawTextAnimItem(frame.canvas, missing, {}, m); }),
              "Failed DrawString while rendering text.");
    EXPECT_EQ(ThrownText([&] { checkStringSize(frame.canvas, missing); }),
              "Caught an exception while checking string size.");
    EXPECT_EQ(ThrownText([&] { checkStringSize(FrameCanvas{}, Args("x", 100, 100)); }),
              "Caught an exception while checking string size.");
    // The font is valid here, but scaleBuffer was not called, and the draw reports the same text
    // as for a missing font.
    CanvasFixture unscaled(320, 240, Black);
    EXPECT_EQ(ThrownText([&] { drawTextAnimItem(unscaled.canvas, Args("x", 100, 100), {}, m); }),
              "Failed DrawString while rendering text.");
}

TEST_F(TextFixture, MeasuresWholeLinesInABoxTwiceAsHigh) {
    // The measured box is twice the given height: 0.75 line heights leave room for 1.5 lines and
    // 1.5 leave room for 3. The text has four lines, so the box is what limits the result in both
    // cases.
    const qreal lh = LineHeight();
    const QRectF one =
        checkStringSize(frame.canvas, Args("a\nb\nc\nd", 200, static_cast<float>(lh * 0.75)));
    EXPECT_NEAR(one.height(), lh, 1e-3) << "1.5 lines of room: one whole line";
    const QRectF three =
        checkStringSize(frame.canvas, Args("a\nb\nc\nd", 200, static_cast<float>(lh * 1.5)));
    EXPECT_NEAR(three.height(), 3 * lh, 1e-3);
    struct Case {
        uint8_t hAlign, vAlign;
        qreal centreX, centreY;
    };
    const qreal h = lh;  // the measured box is 2 lines high
    // In a box two lines high, a single line is centred at half a line for the top, one line for
    // the middle and one and a half for the bottom. Alignment 3 behaves like 0 in both directions.
    for (const Case c : {Case{0, 0, -1, lh / 2}, Case{1, 1, 100, h}, Case{2, 2, -1, 2 * h - lh / 2},
                         Case{3, 3, -1, lh / 2}}) {
        TextItemArgs args = Args("Wide", 200, static_cast<float>(h));
        args.hAlign = c.hAlign;
        args.vAlign = c.vAlign;
        const QRectF r = checkStringSize(frame.canvas, args);
        EXPECT_NEAR(r.center().y(), c.centreY, 1e-3) << int(c.vAlign);
        if (c.hAlign == 2) {
            EXPECT_NEAR(r.right(), 200, 1e-3);
        } else if (c.hAlign == 1) {
            EXPECT_NEAR(r.center().x(), 100, 1e-3);
        } else {
            EXPECT_NEAR(r.left(), 0, 1e-3) << "near, also for alignment 3";
        }
    }
}

TEST_F(TextFixture, TrimmingOfTheLastShownLine) {
    QFont font("DejaVu Sans");
    font.setPointSizeF(20);
    const QFontMetricsF metrics(font, &frame.canvas.work);
    const QString text = "alpha beta gamma delta epsilon";
    // Wide enough for all but the last letter of "gamma", so breaking at a word and breaking at a
    // character give different results.
    const qreal width = metrics.horizontalAdvance("alpha beta gamm");
    struct Case {
        int trimming;
        QString expected;
    };
    const QString e = QString(QChar(0x2026));
    for (const Case& c : {Case{kTrimNone, "alpha beta"}, Case{kTrimWord, "alpha beta"},
                          Case{kTrimCharacter, "alpha beta gamm"}, Case{kTrimEllipsisCharacter, ""},
                          Case{kTrimEllipsisWord, "alpha beta" + e}, Case{9, "alpha beta"}}) {
        // A height of 1.2 lines leaves room for one whole line, which makes the first line also
        // the last shown, the one that gets trimmed.
        TextBox box{width, metrics.lineSpacing() * 1.2, 0, 0, c.trimming};
        const LaidOutText laid = LayOutText(text, font, &frame.canvas.work, box);
        ASSERT_EQ(laid.lines.size(), 1u) << c.trimming;
        const QString line = laid.lines[0].text;
        EXPECT_LE(metrics.horizontalAdvance(line), width + 1e-3);
        // How many letters fit beside the ellipsis depends on the font, so only the start and the
        // end of the line are checked.
        if (c.trimming == kTrimEllipsisCharacter) {
            EXPECT_TRUE(line.endsWith(e) && line.startsWith("alpha beta g")) << line.toStdString();
        } else {
            EXPECT_EQ(line, c.expected) << c.trimming;
        }
    }
    const QString path = "/home/user/pictures/holiday/beach.jpg";
    // The width is made to fit exactly this result: the last path component stays whole and the
    // front is cut to what remains. With ample width the path is returned unchanged.
    const qreal pathWidth = metrics.horizontalAdvance("/home/us" + e + "/beach.jpg");
    const QString elided = ElidePath(path, metrics, pathWidth);
    EXPECT_EQ(elided, "/home/us" + e + "/beach.jpg");
    EXPECT_EQ(ElidePath(path, metrics, 1e4), path);
}

TEST_F(TextFixture, DrawsInTheBoxWithShadowAndAlpha) {
    const TextItemArgs args = Args("Hi there", 60, 30);
    const QRect ink = Inked(Drawn(args));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 60, 30).contains(ink)) << "clipped to the box";

    TextPaint faint{255, 255, 255, 40, 0, 0};
    const QImage dim = Drawn(Args("Hi", 100, 40), faint);
    int brightest = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            brightest = std::max(brightest, qRed(dim.pixel(x, y)));
        }
    }
    // White text at alpha 40 over black can reach no more than the byte for 40, which is 101.
    EXPECT_NEAR(brightest, 101, 2);

    // A red text with a shadow over a white output: the shadow darkens pixels right of and below
    // the glyphs, by half the alpha.
    scaleBuffer(frame.canvas, 0, 0, 320, 240, 1);
    // A black shadow would be invisible on the blanked output, so it is painted white first.
    frame.canvas.output.fill(0xffffffffu);
    TextItemArgs big = Args("I", 100, 100);
    big.size = 60;
    QTransform m;
    drawTextAnimItem(frame.canvas, big, {255, 0, 0, 100, 0, 1}, m);
    // If no shadow were drawn, this would stay at 255 and the check at the end would fail.
    int darkest = 255;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb p = frame.canvas.output.pixel(x, y);
            // Equal channels leave out the red glyph and its blended edges. The white background
            // passes too, but at 255 it can't lower the minimum.
            if (qGreen(p) == qBlue(p) && qRed(p) == qGreen(p)) {
                darkest = std::min(darkest, qRed(p));  // a grey pixel: shadow only
            }
        }
    }
    // Full alpha is byte 255, half of it is 127, and black at 127 over white leaves 255 - 127 =
    // 128.
    EXPECT_NEAR(darkest, 128, 3) << "black at alpha 127 over white";
}

}  // namespace zorvik
