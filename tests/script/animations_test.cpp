// The bundled animations, each run through zorvik-render --script (the real tool, engine and
// interpreter) over a small scene of our own, with pixel checks on the frames it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/anims/render_run.h"

namespace zorvik {

namespace {

bool Gold(Rgb c) {
    return c.r > 200 && c.g > 140 && c.b < 90;
}
bool Yellow(Rgb c) {
    return c.r > 200 && c.g > 180 && c.b < 140;
}
bool Greyish(Rgb c) {
    return std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12;
}
bool Bright(Rgb c) {
    return c.r > 190 && c.g > 190 && c.b > 190;
}
bool SkyBlue(Rgb c) {
    return c.b > 200 && c.b > c.r + 40;
}

class Animations : public testing::Test {
protected:
    void SetUp() override {
        scene = run.Path("scene.y4m");
        WriteScene(scene, 40);
    }
    std::string Path(const std::string& name) const { return run.Path(name); }
    RenderedFrames Render(const std::string& input, const QStringList& options) {
        return run.Render(input, options);
    }
    RenderedFrames RenderScript(const std::string& name, bool faceTracking = false) {
        QStringList options{"--script", RenderRun::Script(name)};
        if (faceTracking) {
            options << "--face-tracking";
        }
        return Render(scene, options);
    }

    RenderRun run;
    std::string scene;
};

TEST_F(Animations, CrownSitsOnTheTrackedHead) {
    const RenderedFrames frames = RenderScript("face_crown", true);
    ASSERT_EQ(frames.Count(), 40u);
    const int head = HeadPath{}.X(35);
    // Above the head (zoomed onto it) there is gold; far from it there is none.
    EXPECT_GT(frames.CountIn(35, {head - 60, 0, head + 60, 100}, Gold), 200);
    EXPECT_EQ(frames.CountIn(35, {0, 0, 40, 240}, Gold), 0);
}

TEST_F(Animations, CrownWithoutTrackingSitsAtTheTop) {
    const RenderedFrames frames = RenderScript("face_crown");
    EXPECT_GT(frames.CountIn(5, {120, 0, 200, 50}, Gold), 500);
    EXPECT_EQ(frames.CountIn(5, {0, 60, 320, 240}, Gold), 0);
}

TEST_F(Animations, GifStickerTurnsInTheTopRightCorner) {
    const RenderedFrames frames = RenderScript("gif_sticker");
    for (size_t f : {3u, 20u, 37u}) {
        EXPECT_GT(frames.CountIn(f, {240, 0, 320, 80}, Yellow), 300) << "frame " << f;
        EXPECT_EQ(frames.CountIn(f, {0, 0, 200, 240}, Yellow), 0) << "frame " << f;
    }
}

TEST_F(Animations, TextBannerScrollsInFromTheRight) {
    const RenderedFrames frames = RenderScript("text_banner");
    // The band darkens the bottom rows and tints them blue; above it the room is unchanged.
    const Rgb band = frames.At(30, 20, 210);
    EXPECT_LT(band.r, 60);
    EXPECT_GT(band.b, band.r);
    EXPECT_TRUE(Greyish(frames.At(30, 20, 100)));
    // Frame 30 has scrolled the text 90 units in: letters on the right, none yet on the left.
    EXPECT_GT(frames.CountIn(30, {230, 200, 320, 234}, Yellow), 40);
    EXPECT_EQ(frames.CountIn(30, {0, 200, 220, 234}, Yellow), 0);
}

// The text the user typed in the banner's window (here: what its settings file kept from the last
// time, since zorvik-render shows no windows), in the chosen colour and alignment; without any, a
// hint in light grey. The close at the end writes the file again with what the dialog held.
TEST_F(Animations, TypedBannerShowsTheNewestLineInTheChosenColourAndPlace) {
    const QString folder = QString::fromStdString(Path("zorvik/scripts/typed_banner"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string kept =
        "xpos: 0;\nypos: 0;\nfont_name: DejaVu Sans;\nfont_style: 1;\nfont_size: 24;\n"
        "text_alignment: 0;\ntext_color: 65280;\ntext_text: An old line\nBRB";
    std::ofstream((folder + "/.text_input.cfg").toStdString(), std::ios::binary) << kept;
    const auto green = [](Rgb c) { return c.g > 180 && c.r < 90 && c.b < 90; };
    RenderedFrames frames = RenderScript("typed_banner");
    ASSERT_EQ(frames.Count(), 40u);
    // "BRB" at the left of the band along the bottom; nothing of it on the right or above.
    EXPECT_GT(frames.CountIn(20, {0, 190, 100, 240}, green), 60);
    EXPECT_EQ(frames.CountIn(20, {120, 0, 320, 240}, green), 0);
    EXPECT_EQ(frames.CountIn(20, {0, 0, 320, 180}, green), 0);
    EXPECT_LT(frames.At(20, 200, 225).r, 60) << "the band darkens the bottom";
    std::ifstream written((folder + "/.text_input.cfg").toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), kept);

    ASSERT_TRUE(QFile::remove(folder + "/.text_input.cfg"));
    frames = RenderScript("typed_banner");
    EXPECT_EQ(frames.CountIn(20, {0, 0, 320, 240}, green), 0);
    EXPECT_GT(frames.CountIn(20, {20, 200, 300, 240}, Bright), 40) << "the hint";
}

TEST_F(Animations, SnapshotFlashesShrinksAndEndsByItself) {
    const std::string longScene = Path("long.y4m");
    WriteScene(longScene, 90);
    const RenderedFrames frames = Render(longScene, {"--script", RenderRun::Script("snapshot")});
    ASSERT_EQ(frames.Count(), 90u);
    EXPECT_GT(frames.CountIn(0, {0, 0, 320, 240}, Bright), 320 * 240 * 9 / 10) << "the flash";
    // Frame 40: the photo (of the empty room, taken on the first frame) in its white border at
    // the bottom left, while the live picture shows the head elsewhere.
    EXPECT_GT(frames.CountIn(40, {0, 140, 120, 240}, Bright), 200);
    EXPECT_TRUE(Greyish(frames.At(40, 60, 190)));
    // After its last frame the animation has ended: frames pass as they came (the bare room).
    const Rgb later = frames.At(85, 60, 190);
    const Rgb room = frames.At(85, 300, 20);
    EXPECT_EQ(later.r, frames.At(85, 300, 190).r);
    EXPECT_TRUE(Greyish(room));
    EXPECT_EQ(frames.CountIn(85, {0, 140, 120, 240}, Bright), 0);
}

TEST_F(Animations, BlueScreenPutsTheHeadOnTheBeach) {
    const RenderedFrames frames = RenderScript("bluescreen");
    const int head = HeadPath{}.X(30);
    EXPECT_TRUE(SkyBlue(frames.At(30, 20, 20))) << "the learned room became sky";
    EXPECT_TRUE(Bright(frames.At(30, head, kSceneHeadY))) << "the head stays in front";
    EXPECT_TRUE(Greyish(frames.At(30, head, kSceneHeadY)));
    const Rgb sand = frames.At(30, 160, 230);
    EXPECT_GT(sand.r, sand.b + 40);
}

TEST_F(Animations, ZoomBringsThePictureCloser) {
    const RenderedFrames plain = Render(scene, {});
    const RenderedFrames zoomed = RenderScript("zoom");
    const int edge =
        HeadPath{}.X(30) + kSceneHeadRx + 15;  // just right of the head in the plain picture
    EXPECT_FALSE(Bright(plain.At(30, edge, kSceneHeadY)));
    EXPECT_TRUE(Bright(zoomed.At(30, edge, kSceneHeadY))) << "the head is larger";
    // The zoom draws nothing of its own: everything is the scene's grey.
    EXPECT_EQ(zoomed.CountIn(30, {0, 0, 320, 240}, [](Rgb c) { return !Greyish(c); }), 0);
}

// The complete example of docs/SCRIPTING.md, as a new author would copy it, with a picture of
// its own: it draws while it runs and ends by itself after its last frame.
TEST_F(Animations, TheDocumentedExampleRunsAndEndsByItself) {
    std::ifstream doc(std::string(std::getenv("ZORVIK_SOURCE_DIR")) + "/docs/SCRIPTING.md");
    const std::string text((std::istreambuf_iterator<char>(doc)), {});
    const size_t begin = text.find("```python\n");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = text.find("```", begin + 10);
    std::ofstream(Path("hello_badge.py")) << text.substr(begin + 10, end - begin - 10);
    std::ifstream crown(RenderRun::Stage() + "/scripts/face_crown/crown.png", std::ios::binary);
    std::ofstream(Path("badge.png"), std::ios::binary) << crown.rdbuf();

    const std::string longScene = Path("long.y4m");
    WriteScene(longScene, 130);
    const RenderedFrames frames = Render(
        longScene, {"--script", QString::fromStdString(Path("hello_badge.py")), "--face-tracking"});
    ASSERT_EQ(frames.Count(), 130u);
    EXPECT_GT(frames.CountIn(60, {0, 0, 320, 240}, Gold), 200) << "the badge is drawn";
    EXPECT_GT(frames.CountIn(60, {0, 0, 320, 240}, Bright), 0);
    EXPECT_EQ(frames.CountIn(128, {0, 0, 320, 240}, Gold), 0) << "it has ended";
}

TEST_F(Animations, ScriptThatCannotStartFailsTheRun) {
    std::ofstream(Path("broken.py")) << "class Animation:\n    def draw(self)\n";
    const RenderRun::Outcome outcome =
        run.Run(scene, {"--script", QString::fromStdString(Path("broken.py"))});
    const std::string& errors = outcome.errors;
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(errors.find("world: script " + Path("broken.py") +
                          " stopped: load_script() failed at line 2: SyntaxError"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("zorvik-render: the script could not be started: " + Path("broken.py")),
              std::string::npos)
        << errors;
}

}  // namespace

}  // namespace zorvik
