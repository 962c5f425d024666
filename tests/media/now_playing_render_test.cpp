// The bundled now-playing animation as the user runs it: zorvik-render --script with the real
// engine and interpreter, while a real mpv plays a tagged track on a private session bus. The
// plate with the track shows at the top of the picture; without a player nothing is drawn.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/anims/render_run.h"
#include "tests/media/media_test_support.h"

namespace zorvik {

namespace {

// Enough frames for the poller's first answers to arrive while the tool renders.
constexpr int kFrames = 240;
constexpr Area kPlate{16, 8, 304, 38};
constexpr Area kBelowPlate{0, 60, kSceneWidth, kSceneHeight};

bool TextWhite(Rgb c) {
    return c.r > 225 && c.g > 225 && c.b > 225;
}
bool NoteGold(Rgb c) {
    return c.r > 200 && c.g > 150 && c.g < 235 && c.b < 140;
}

class NowPlayingAnimation : public testing::Test {
protected:
    void SetUp() override {
        qunsetenv("DISPLAY");  // only the bus is asked
        scene = run.Path("scene.y4m");
        WriteScene(scene, kFrames);
        plain = run.Render(scene, {});
        ASSERT_EQ(plain.Count(), size_t{kFrames});
    }
    RenderedFrames RenderAnimation() {
        return run.Render(scene, {"--script", RenderRun::Script("now_playing")});
    }
    RenderRun run;
    std::string scene;
    RenderedFrames plain;
};

TEST_F(NowPlayingAnimation, ShowsThePlayingTrackOnItsPlate) {
    mediatest::CPrivateBus bus;
    ASSERT_TRUE(bus.Running());
    mediatest::CMpvPlayer player(
        bus, {QStringLiteral("Anna Vek"), QStringLiteral("Nordlicht"), QStringLiteral("Polar")});
    ASSERT_TRUE(player.WaitUntilPlaying()) << player.Error().toStdString();
    const RenderedFrames frames = RenderAnimation();
    ASSERT_EQ(frames.Count(), size_t{kFrames});
    const size_t last = kFrames - 1;
    EXPECT_EQ(plain.CountIn(last, kPlate, TextWhite), 0);
    EXPECT_GT(frames.CountIn(last, kPlate, TextWhite), 150) << "the track's text";
    EXPECT_GT(frames.CountIn(last, kPlate, NoteGold), 15) << "the note";
    EXPECT_EQ(frames.LargestDifference(plain, last, kBelowPlate), 0);
}

TEST_F(NowPlayingAnimation, DrawsNothingWhileNothingPlays) {
    mediatest::CPrivateBus bus;  // a bus without players
    ASSERT_TRUE(bus.Running());
    const RenderedFrames frames = RenderAnimation();
    ASSERT_EQ(frames.Count(), size_t{kFrames});
    for (size_t frame : {size_t{0}, size_t{kFrames / 2}, size_t{kFrames - 1}}) {
        EXPECT_EQ(frames.LargestDifference(plain, frame, {0, 0, kSceneWidth, kSceneHeight}), 0)
            << "frame " << frame;
    }
}

}  // namespace

}  // namespace zorvik
