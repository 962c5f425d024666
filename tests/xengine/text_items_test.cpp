// Text items drawn by scripts written from docs/SCRIPTING.md: the text appears only inside its box,
// in its colour (the alpha byte rule included), aligned as asked, at the size asked in script
// units on 320 x 240 and 640 x 480 frames, in both layouts, and its shadow falls to the lower
// right. Glyph shapes belong to the font, so the checks look at where the ink lies and how
// bright it gets; the layout facts used are those of DejaVu Sans (cap height 0.73 em, ascent 0.93
// em, descent 0.24 em).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/xengine/render_check.h"

namespace zorvik {

namespace {

constexpr double kSize = 24;
const QRectF kBox(60, 80, 200, 80);
constexpr Yuv kBlack{16, 128, 128};
constexpr Yuv kGrey{126, 128, 128};  // RGB (128, 128, 128)

struct TextCase {
    const char* name;
    int hAlign, vAlign;
    int alpha = 100;
    int shadow = 0;
    Rgb colour{255, 255, 0};
    Yuv background = kBlack;
    std::string text = "HIH";
    QRectF box = kBox;
    // The brightest ink: the colour at the alpha byte of `alpha` over the background.
    int peakAlphaByte = 255;
    // 2: the script zooms onto (80, 60, 160, 120) and draws the text with followZoom at half the
    // size in the box that the zoom turns into `box`; the output is that of the unzoomed case.
    int zoom = 1;
    int style = 0;  // 4 underline, 5 strikeout; other values out of range are regular
};

const std::vector<TextCase>& Cases() {
    static const std::vector<TextCase> cases = {
        {"near_near", 0, 0},
        {"centre_centre", 1, 1},
        {"far_far", 2, 2},
        {"centre_far", 1, 2},
        {"far_near", 2, 0},
        {"out_of_range_is_near", 3, 3},
        // 40 percent is the alpha byte 101 (40 x 2.55 in single precision, truncated)
        {"alpha_40", 0, 0, 40, 0, {255, 255, 0}, kBlack, "HIH", kBox, 101},
        // white text, its shadow black at half the alpha byte (127), over grey
        {"shadow", 0, 0, 100, 1, {255, 255, 255}, kGrey},
        {"follow_zoom", 1, 1, 100, 1, {255, 255, 255}, kGrey, "HIH", kBox, 255, 2},
        {"underline", 0, 0, 100, 0, {255, 255, 0}, kBlack, "HIH", kBox, 255, 1, 4},
        {"strikeout", 0, 0, 100, 0, {255, 255, 0}, kBlack, "HIH", kBox, 255, 1, 5},
        {"style_9_is_regular", 0, 0, 100, 0, {255, 255, 0}, kBlack, "HIH", kBox, 255, 1, 9},
        // the words wrap; only the first line fits the box's height, and only whole lines show
        {"whole_lines_only",
         0,
         0,
         100,
         0,
         {255, 255, 0},
         kBlack,
         "HIH HIH HIH HIH HIH HIH HIH HIH HIH HIH",
         QRectF(60, 80, 200, 36)},
    };
    return cases;
}

// The case's values, then a script that draws the text and prints the rectangle that
// checkStringSize measures for it.
std::string Script(const TextCase& c) {
    const auto n = [](double v) { return std::to_string(v); };
    return "TEXT = \"" + c.text + "\"\nSIZE = " + n(kSize) + "\nCOLOUR = (" + n(c.colour.r) + ", " +
           n(c.colour.g) + ", " + n(c.colour.b) + ")\nH_ALIGN, V_ALIGN = " + n(c.hAlign) + ", " +
           n(c.vAlign) + "\nALPHA, SHADOW = " + n(c.alpha) + ", " + n(c.shadow) +
           "\nX, Y, W, H = " + n(c.box.x()) + ", " + n(c.box.y()) + ", " + n(c.box.width()) + ", " +
           n(c.box.height()) + "\nZOOM = " + n(c.zoom) + "\nSTYLE = " + n(c.style) + "\n" + R"(
import sys

import basic_anim


if ZOOM != 1:  # the box on the unzoomed frame that the zoom below turns into (X, Y, W, H)
    X, Y, W, H, SIZE = 80 + X / ZOOM, 60 + Y / ZOOM, W / ZOOM, H / ZOOM, SIZE / ZOOM


class Animation:
    def zoom(self):
        return (80, 60, 160, 120) if ZOOM != 1 else None

    def draw(self):
        at = basic_anim.calcMatrix(None, X, Y, 0, W, H, 1, 1, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawTextAnimItem(TEXT, "DejaVu Sans", SIZE, tuple(int(v) for v in COLOUR),
                                    int(STYLE),
                                    int(H_ALIGN), int(V_ALIGN), 0, W, H, int(ALPHA),
                                    int(ZOOM != 1), 0, at, int(SHADOW))
        measured = basic_anim.checkStringSize(TEXT, "DejaVu Sans", SIZE, int(STYLE), int(H_ALIGN),
                                              int(V_ALIGN), 0, W, H)
        measured = tuple(ZOOM * v for v in measured)  # as it shows on the zoomed picture
        sys.stderr.write("measured %f %f %f %f\n" % measured)
        return True
)";
}

// The pixels that differ from the background, brighter or darker, in script units.
struct Ink {
    std::optional<QRectF> bright, dark;
    int peak = 0;  // the brightest value (red in layout 0, Y in layout 1)
    int darkest = 255;
    std::vector<std::string> strays;  // ink outside the box
    std::vector<std::string> offColour;
    double widestRun = 0;  // the longest unbroken row of bright ink
};

void Grow(std::optional<QRectF>& box, QRectF pixel) {
    box = box ? box->united(pixel) : pixel;
}

Ink FindInk(const OutputFrames& out, int frame, const TextCase& c) {
    const int scale = out.Width() / 320;
    const Rgb background = RgbOfYuv(c.background);
    const int base = out.Layout() == 0 ? background.r : LumaOf(background);
    // The glyphs may reach a pixel beyond the box only by anti-aliasing.
    const QRectF allowed = c.box.adjusted(-1.0 / scale, -1.0 / scale, 1.0 / scale, 1.0 / scale);
    Ink ink;
    for (int y = 0; y < out.Height(); ++y) {
        int run = 0;
        for (int x = 0; x < out.Width(); ++x) {
            const Rgb rgb = out.Layout() == 0 ? out.ColourAt(frame, x, y) : Rgb{};
            const int value = out.Layout() == 0 ? rgb.r : out.LumaAt(frame, x, y);
            run = value - base > 1 ? run + 1 : 0;
            ink.widestRun = std::max(ink.widestRun, double(run) / scale);
            // One step is the frame mark's lowest bit.
            if (std::abs(value - base) <= 1) {
                continue;
            }
            const QRectF pixel(double(x) / scale, double(y) / scale, 1.0 / scale, 1.0 / scale);
            const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (!allowed.contains(pixel)) {
                ink.strays.push_back(where);
            }
            if (value > base) {
                Grow(ink.bright, pixel);
                ink.peak = std::max(ink.peak, value);
            } else {
                Grow(ink.dark, pixel);
                ink.darkest = std::min(ink.darkest, value);
            }
            // Yellow over black: every mix of the two has red = green and no blue.
            if (out.Layout() == 0 && c.background.y == kBlack.y && c.colour.b == 0 &&
                (std::abs(rgb.r - rgb.g) > 2 || rgb.b > 2)) {
                ink.offColour.push_back(where);
            }
        }
    }
    return ink;
}

std::string First(const std::vector<std::string>& pixels) {
    std::string text = std::to_string(pixels.size()) + " pixels:";
    for (size_t i = 0; i < pixels.size() && i < 6; ++i) {
        text += " " + pixels[i];
    }
    return text;
}

using Param = CaseParam;

class TextItems : public ::testing::TestWithParam<Param> {};

TEST_P(TextItems, InkLiesInTheBoxAlignedAndColoured) {
    const auto [index, scale, layout] = GetParam();
    const TextCase& c = Cases()[index];
    RenderFolder folder;
    folder.WriteText("text.py", Script(c));
    const SceneFrame scene{{QRectF(0, 0, 320, 240), c.background}};
    folder.WriteScene("scene.y4m", scale, 1, [&](int) -> const SceneFrame& { return scene; });
    const OutputFrames out = folder.Render("scene.y4m", scale, layout, {"text.py"});
    ASSERT_EQ(out.Count(), 1);
    const Ink ink = FindInk(out, 0, c);
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(320 * scale) + " x " +
                 std::to_string(240 * scale) + ", layout " + std::to_string(layout));
    EXPECT_TRUE(ink.strays.empty())
        << "ink outside the box " << c.box.x() << ", " << c.box.y() << ", " << c.box.width() << ", "
        << c.box.height() << ": " << First(ink.strays);
    EXPECT_TRUE(ink.offColour.empty()) << "ink of another colour: " << First(ink.offColour);
    ASSERT_TRUE(ink.bright) << "no text drawn";
    const QRectF b = *ink.bright;

    // Brightest ink: the text colour at its alpha byte over the background.
    const double a = c.peakAlphaByte / 255.0;
    const Rgb background = RgbOfYuv(c.background);
    const Expected peak = Blend(c.colour, background, a, 1);
    const int expectedPeak = layout == 0 ? peak.colour.r : LumaOf(peak.colour);
    EXPECT_NEAR(ink.peak, expectedPeak, layout == 0 ? 1 : 2) << "the brightest ink";

    // "HIH" has no descender: the ink is the cap height tall, broken between the letters; a
    // strikeout line runs through it, an underline below the baseline (0.93 em below the top).
    const bool line = c.style == 4 || c.style == 5;
    if (c.style != 4) {
        EXPECT_NEAR(b.height(), 0.73 * kSize, 1.0)
            << "ink from " << b.top() << " to " << b.bottom();
    } else {
        EXPECT_GT(b.bottom(), c.box.top() + (0.93 + 0.03) * kSize) << "underlined";
    }
    if (line) {
        EXPECT_GE(ink.widestRun, 0.9 * b.width()) << "a line through";
    } else {
        EXPECT_LT(ink.widestRun, 0.6 * b.width()) << "no line through the letters";
    }
    const int h = c.hAlign <= 2 ? c.hAlign : 0, v = c.vAlign <= 2 ? c.vAlign : 0;
    const QRectF& box = c.box;
    const double slack = 0.2 * kSize;
    if (h == 0) {
        EXPECT_GE(b.left(), box.left());
        EXPECT_LE(b.left(), box.left() + slack) << "near: starts at the box's left";
    } else if (h == 1) {
        EXPECT_NEAR(b.center().x(), box.center().x(), 0.1 * kSize) << "centred across";
    } else {
        EXPECT_LE(b.right(), box.right());
        EXPECT_GE(b.right(), box.right() - slack) << "far: ends at the box's right";
    }
    if (v == 0) {
        // the line's top is the box's top; the capitals start below the ascent's top
        EXPECT_NEAR(b.top(), box.top() + (0.93 - 0.73) * kSize, 1.5) << "near: at the top";
    } else if (v == 1) {
        const double lineTop = box.center().y() - (0.93 + 0.24) * kSize / 2;
        EXPECT_NEAR(b.top(), lineTop + (0.93 - 0.73) * kSize, 1.5) << "centred down";
    } else {
        EXPECT_NEAR(b.bottom(), box.bottom() - 0.24 * kSize, 1.5) << "far: on the bottom";
    }

    // checkStringSize: the rectangle in the box's own coordinates, laid out in a box twice as
    // high, so that the lines sit lower by half the height (centred) or the whole height (far).
    QRectF measured;
    std::istringstream said(folder.Errors().substr(
        std::min(folder.Errors().find("measured "), folder.Errors().size())));
    std::string word;
    double mx = 0, my = 0, mw = 0, mh = 0;
    ASSERT_TRUE(said >> word >> mx >> my >> mw >> mh) << "no measurement: " << folder.Errors();
    const double lower = v * box.height() / 2;
    const QRectF inkInBox = b.translated(-box.x(), -box.y() + lower);
    EXPECT_LE(mx, inkInBox.left() + 1)
        << "measured " << mx << ", " << my << ", " << mw << ", " << mh;
    EXPECT_GE(mx + mw, inkInBox.right() - 1) << "measured " << mx << ", " << my << ", " << mw;
    EXPECT_LE(mw, inkInBox.width() + 0.5 * kSize) << "measured width " << mw;
    EXPECT_LE(my, inkInBox.top() + 1) << "measured top " << my << ", ink at " << inkInBox.top();
    EXPECT_GE(my + mh, inkInBox.bottom() - 1) << "measured bottom " << my + mh;
    EXPECT_NEAR(my, inkInBox.top() - (0.93 - 0.73) * kSize, 1.5) << "measured from the line's top";

    if (c.shadow) {
        ASSERT_TRUE(ink.dark) << "no shadow";
        // Black at alpha byte 127 over grey, moved by size / 15 to the lower right.
        EXPECT_NEAR(ink.darkest,
                    layout == 0 ? Blend({0, 0, 0}, background, 127 / 255.0, 1).colour.r
                                : LumaOf(Blend({0, 0, 0}, background, 127 / 255.0, 1).colour),
                    2)
            << "the darkest shadow";
        EXPECT_NEAR(ink.dark->right() - b.right(), kSize / 15, 1.0) << "shadow to the right";
        EXPECT_NEAR(ink.dark->bottom() - b.bottom(), kSize / 15, 1.0) << "shadow below";
    } else {
        EXPECT_FALSE(ink.dark) << "something darker than the background without a shadow";
    }
}

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
    const auto [index, scale, layout] = info.param;
    return CaseParamName(Cases()[index].name, scale, layout);
}

INSTANTIATE_TEST_SUITE_P(Scripts, TextItems,
                         ::testing::Combine(::testing::ValuesIn(CaseIndices(Cases().size())),
                                            ::testing::Values(1, 2), ::testing::Values(0, 1)),
                         ParamName);

}  // namespace

}  // namespace zorvik
