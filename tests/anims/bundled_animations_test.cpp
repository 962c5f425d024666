// The bundled animations as installed: every folder's script.cfg names a picker category and three
// 74 x 60 button pictures; and each animation of the second set (those drawn by
// animations/art-source/make_more_pictures.sh) drawing what it should on a generated scene.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "tests/anims/render_run.h"

namespace zorvik {

namespace {

constexpr int kSceneFrames = 45;

bool Pink(Rgb c) {
    return c.r > 180 && c.g < 130 && c.b > 60 && c.r > c.b + 60;
}
bool PlateDark(Rgb c) {
    return c.r < 45 && c.g < 48 && c.b < 60;
}
bool White(Rgb c) {
    return c.r > 232 && c.g > 232 && c.b > 232;
}
bool Navy(Rgb c) {
    return c.b > c.r + 25 && c.b < 150;
}
bool Colourful(Rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 90;
}
bool BadgeRed(Rgb c) {
    return c.r > 180 && c.g < 80 && c.b < 90;
}
bool Dark(Rgb c) {
    return c.r < 40 && c.g < 40 && c.b < 45;
}
bool SunsetOrange(Rgb c) {
    return c.r > 200 && c.g > 110 && c.g < 225 && c.b < 130;
}
bool MountainSky(Rgb c) {
    return c.b > 200 && c.b > c.r + 30;
}
bool NoteYellow(Rgb c) {
    return c.r > 220 && c.g > 195 && c.b < 150;
}
bool Ink(Rgb c) {
    return c.b > c.r + 30 && c.r < 140;
}
bool Head(Rgb c) {
    return c.r > 180 && c.r <= 225 && std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12;
}
bool RainbowRed(Rgb c) {
    return c.r > c.g + 50 && c.r > c.b + 50;
}
bool RainbowGreen(Rgb c) {
    return c.g > c.r + 25 && c.g > c.b + 25;
}
bool RainbowBlue(Rgb c) {
    return c.b > c.r + 40 && c.b > c.g + 20;
}

struct Centre {
    double x = 0, y = 0;
    int pixels = 0;
};

template <typename Match>
Centre CentreOf(const RenderedFrames& frames, size_t frame, Match match) {
    Centre centre;
    for (int y = 0; y < kSceneHeight; ++y) {
        for (int x = 0; x < kSceneWidth; ++x) {
            if (match(frames.At(frame, x, y))) {
                centre.x += x;
                centre.y += y;
                ++centre.pixels;
            }
        }
    }
    if (centre.pixels) {
        centre.x /= centre.pixels;
        centre.y /= centre.pixels;
    }
    return centre;
}

// The scene and the frames it gives without any script, made once for all tests.
class BundledAnimations : public testing::Test {
protected:
    static void SetUpTestSuite() {
        run = new RenderRun();
        scene = run->Path("scene.y4m");
        WriteScene(scene, kSceneFrames);
        plain = new RenderedFrames(run->Render(scene, {}));
        ASSERT_EQ(plain->Count(), size_t{kSceneFrames});
    }
    static void TearDownTestSuite() {
        delete plain;
        delete run;
    }
    static RenderedFrames RenderScript(const std::string& name, bool faceTracking = false,
                                       const std::string& input = scene) {
        QStringList options{"--script", RenderRun::Script(name)};
        if (faceTracking) {
            options << "--face-tracking";
        }
        return run->Render(input, options);
    }

    static inline RenderRun* run = nullptr;
    static inline std::string scene;
    static inline RenderedFrames* plain = nullptr;
};

// What one animation must have drawn in one frame: at least `atLeast` pixels of a kind in `area`
// (none of them there without the script), while `untouched` stays as it is without the script.
struct DrawnCase {
    const char* animation;
    size_t frame;
    const char* kind;
    std::function<bool(Rgb)> match;
    Area area;
    int atLeast;
    Area untouched;
};

TEST_F(BundledAnimations, EachDrawsItsPicturesAndLeavesTheRestOfTheFrame) {
    constexpr Area kNone{0, 0, 0, 0};
    const DrawnCase cases[] = {
        // Hearts come in at the bottom and rise: first only there, later higher up too.
        {"floating_hearts", 12, "pink hearts", Pink, {0, 190, 320, 240}, 50, {0, 0, 320, 180}},
        {"floating_hearts", 44, "pink hearts", Pink, {0, 0, 320, 170}, 150, kNone},
        // The clock's plate and its white digits in the top right corner, nothing elsewhere.
        {"clock", 5, "the dark plate", PlateDark, {188, 8, 312, 56}, 2500, {0, 64, 320, 240}},
        {"clock", 5, "white digits", White, {188, 8, 312, 40}, 60, {0, 0, 180, 240}},
        // The card covers the whole picture: navy in every corner, white words in the middle.
        {"brb", 30, "the navy card", Navy, {0, 0, 320, 240}, 320 * 240 * 3 / 4, kNone},
        {"brb", 30, "white words", White, {0, 132, 320, 180}, 400, kNone},
        // Without face tracking the bubble sits right of the middle, above the head's height.
        {"speech_bubble",
         30,
         "the white bubble",
         White,
         {180, 0, 320, 120},
         3000,
         {0, 0, 160, 240}},
        // The rainbow's bands across the top; the lower part of the picture is left alone.
        {"sparkles", 30, "rainbow red", RainbowRed, {0, 0, 320, 104}, 300, {0, 140, 320, 240}},
        {"sparkles", 30, "rainbow green", RainbowGreen, {0, 0, 320, 104}, 300, kNone},
        {"sparkles", 30, "rainbow blue", RainbowBlue, {0, 0, 320, 104}, 300, kNone},
        // Pennants along the top; the cord sags, so they hang lowest in the middle.
        {"bunting", 20, "pennants", Colourful, {0, 0, 320, 60}, 1500, {0, 80, 320, 240}},
        {"bunting", 20, "low pennants", Colourful, {140, 45, 180, 75}, 60, {0, 45, 30, 240}},
        // Snowflakes everywhere above a bank of snow that rises along the bottom.
        {"snowfall", 44, "white flakes", White, {0, 0, 320, 200}, 30, kNone},
        {"snowfall", 44, "the snow bank", White, {0, 232, 320, 240}, 1500, kNone},
        // The red badge and its white word in the top left corner only.
        {"on_air", 5, "the red badge", BadgeRed, {8, 8, 100, 42}, 1500, {0, 50, 320, 240}},
        {"on_air", 5, "the word LIVE", White, {36, 8, 100, 42}, 60, {110, 0, 320, 240}},
        // Without face tracking the light falls on the middle; the corners are dark.
        {"spotlight", 30, "dark corners", Dark, {0, 0, 40, 40}, 1200, {140, 80, 180, 120}},
        {"spotlight", 30, "dark corners", Dark, {280, 200, 320, 240}, 1200, kNone},
        // The note hangs in the top right corner, with its words on it.
        {"sticky_note",
         44,
         "the yellow note",
         NoteYellow,
         {196, 0, 320, 120},
         4000,
         {0, 0, 180, 240}},
        {"sticky_note", 44, "the words", Ink, {196, 10, 320, 110}, 80, {0, 130, 320, 240}},
        // The first postcard (a sunset) in its frame in the bottom right corner.
        {"slideshow",
         5,
         "the sunset postcard",
         SunsetOrange,
         {190, 140, 320, 240},
         1500,
         {0, 0, 180, 240}},
    };
    std::string rendered;
    RenderedFrames frames;
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + ", " + c.kind);
        if (rendered != c.animation) {
            frames = RenderScript(c.animation);
            rendered = c.animation;
            ASSERT_EQ(frames.Count(), size_t{kSceneFrames});
        }
        EXPECT_EQ(plain->CountIn(c.frame, c.area, c.match), 0) << "already there without it";
        EXPECT_GE(frames.CountIn(c.frame, c.area, c.match), c.atLeast);
        if (c.untouched.x1 > 0) {
            EXPECT_LE(frames.LargestDifference(*plain, c.frame, c.untouched), 4);
        }
    }
}

// The postcards take turns: the sunset fades into the mountains after its three seconds.
TEST_F(BundledAnimations, SlideshowFadesIntoTheNextPostcard) {
    const std::string input = run->Path("long.y4m");
    WriteScene(input, 101);
    const RenderedFrames frames = RenderScript("slideshow", false, input);
    ASSERT_EQ(frames.Count(), 101u);
    constexpr Area kCard{190, 140, 320, 240};
    const int sunset = frames.CountIn(5, kCard, SunsetOrange);
    EXPECT_GT(sunset, 1500);
    EXPECT_EQ(frames.CountIn(5, kCard, MountainSky), 0);
    // Halfway through the fade a spot of the sky lies between the two postcards' colours.
    const Rgb before = frames.At(5, 254, 160), during = frames.At(83, 254, 160),
              after = frames.At(100, 254, 160);
    EXPECT_GT(before.r, during.r + 20);
    EXPECT_GT(during.r, after.r + 20);
    EXPECT_LT(before.b, during.b - 20);
    EXPECT_LT(during.b, after.b - 20);
    EXPECT_EQ(frames.CountIn(100, kCard, SunsetOrange), 0);
    EXPECT_GT(frames.CountIn(100, kCard, MountainSky), 1000);
}

// With face tracking on, the bubble follows the head: above the head's middle and on the side of
// the picture with room for it (its tail then points back at the head).
TEST_F(BundledAnimations, SpeechBubbleSitsBesideTheTrackedHead) {
    struct Case {
        const char* where;
        HeadPath head;
        bool bubbleOnTheRight;
    };
    const Case cases[] = {
        {"head moving right from the left half", {100, 2}, true},
        {"head near the right edge", {250, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string input =
            run->Path(std::string("head_") + (c.bubbleOnTheRight ? "l" : "r") + ".y4m");
        WriteScene(input, kSceneFrames, c.head);
        const RenderedFrames frames = RenderScript("speech_bubble", true, input);
        ASSERT_EQ(frames.Count(), size_t{kSceneFrames});
        for (size_t f : {25u, 44u}) {
            const Centre head = CentreOf(frames, f, Head);
            const Centre bubble = CentreOf(frames, f, White);
            ASSERT_GT(head.pixels, 1000) << "frame " << f;
            ASSERT_GT(bubble.pixels, 2000) << "frame " << f;
            EXPECT_LT(bubble.y, head.y - 20) << "frame " << f;
            EXPECT_EQ(bubble.x > head.x + 20, c.bubbleOnTheRight) << "frame " << f;
            EXPECT_EQ(bubble.x < head.x - 20, !c.bubbleOnTheRight) << "frame " << f;
        }
    }
}

// With face tracking on, the light follows a head near the right edge: the middle of the picture,
// lit while tracking is off, goes dark, and the head stays lit.
TEST_F(BundledAnimations, SpotlightFollowsTheTrackedHead) {
    const std::string input = run->Path("head_right.y4m");
    WriteScene(input, kSceneFrames, {250, 0});
    const RenderedFrames untracked = RenderScript("spotlight", false, input);
    const RenderedFrames tracked = RenderScript("spotlight", true, input);
    ASSERT_EQ(tracked.Count(), size_t{kSceneFrames});
    constexpr Area kMiddle{100, 60, 140, 180};
    EXPECT_EQ(untracked.CountIn(44, kMiddle, Dark), 0);
    EXPECT_GT(tracked.CountIn(44, kMiddle, Dark), 3000);
    EXPECT_GT(tracked.CountIn(44, {0, 0, 320, 240}, Head), 1000);
}

// Every installed animation can be shown in the picker and on the buttons: its script exists, its
// category is one of the picker's (spelled exactly, else it lands under "Other"), and its three
// button pictures are 74 x 60 with transparent corners and three distinct states. More than six
// must come with the program so that the sixth button opens the picker.
TEST(BundledAnimationFolders, NameTheirScriptACategoryAndThreeButtonPictures) {
    const std::set<QString> categories = {"Emoticons", "Themes",  "Banners", "Notes",
                                          "Chat",      "Comics",  "Clocks",  "Flags",
                                          "Slideshow", "Effects", "Flash",   "Other"};
    const QDir scripts(QString::fromStdString(RenderRun::Stage() + "/scripts"));
    const QStringList folders = scripts.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_GT(folders.size(), 6);
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QFile file(scripts.filePath(folder + "/script.cfg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString config = QString::fromUtf8(file.readAll());
        const auto value = [&](const QString& key) {
            const QRegularExpression entry(key + ": name = ([^,;]*)[,;]");
            return entry.match(config).captured(1);
        };
        EXPECT_TRUE(QFile::exists(scripts.filePath(folder + "/" + value("script"))));
        EXPECT_TRUE(categories.count(value("category"))) << value("category").toStdString();
        QImage states[3];
        const char* keys[] = {"button_idle", "button_highlighted", "button_pressed"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(states[i].load(scripts.filePath(folder + "/" + value(keys[i])))) << keys[i];
            EXPECT_EQ(states[i].size(), QSize(74, 60)) << keys[i];
            EXPECT_EQ(qAlpha(states[i].pixel(0, 0)), 0) << keys[i] << ": a square corner";
        }
        EXPECT_NE(states[0], states[1]) << "highlighted looks like idle";
        EXPECT_NE(states[0], states[2]) << "pressed looks like idle";
    }
}

}  // namespace

}  // namespace zorvik
