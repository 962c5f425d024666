// The bundled photo slide show through zorvik-render --script (the real tool, engine and
// interpreter, no window: the file dialog then answers what its settings file keeps). The
// user's pictures are plain-coloured ones the test writes; the dialog's `.file_input.cfg` in the
// run's user scripts folder names them and sets the switches.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "tests/anims/render_run.h"

namespace zorvik {

namespace {

bool Reddish(Rgb c) {
    return c.r > 200 && c.g < 60 && c.b < 60;
}
bool Greenish(Rgb c) {
    return c.g > 150 && c.r < 60 && c.b < 60;
}
bool FrameWhite(Rgb c) {
    return c.r > 235 && c.g > 235 && c.b > 230;
}
bool Room(Rgb c) {
    return std::abs(c.r - 90) < 8 && std::abs(c.g - 90) < 8 && std::abs(c.b - 90) < 8;
}

int Pixels(const Area& area) {
    return (area.x1 - area.x0) * (area.y1 - area.y0);
}

class PhotoSlideshow : public testing::Test {
protected:
    void SetUp() override {
        scene = run.Path("scene.y4m");
        WriteScene(scene, 130);
        QDir().mkpath(QString::fromStdString(run.Path("photos")));
        // Wider than the frame's shape, so that the framed picture leaves the room above and
        // below it; in name order red, green, blue.
        for (const auto& [name, colour] : {std::pair{"a_red.png", QColor(230, 20, 20)},
                                           std::pair{"b_green.png", QColor(20, 190, 20)},
                                           std::pair{"c_blue.png", QColor(20, 20, 230)}}) {
            QImage picture(200, 100, QImage::Format_RGB32);
            picture.fill(colour);
            ASSERT_TRUE(
                picture.save(QString::fromStdString(run.Path(std::string("photos/") + name))));
        }
        std::ofstream(run.Path("photos/notes.txt")) << "not a picture";
    }
    // The settings the dialog keeps for the script: its switches and the recent pictures.
    void Keep(bool stretch, bool slideshow, const std::string& current) {
        const std::string folder = run.Path("zorvik/scripts/photo_slideshow");
        QDir().mkpath(QString::fromStdString(folder));
        std::ofstream(folder + "/.file_input.cfg", std::ios::binary)
            << "xpos: 0;\nypos: 0;\nstretch: " << stretch << ";\nslideshow: " << slideshow << ";\n"
            << run.Path("photos/" + current) << "\n";
    }
    RenderedFrames Render(int frames) {
        return run.Render(scene, {"--script", RenderRun::Script("photo_slideshow"), "--frames",
                                  QString::number(frames)});
    }
    RenderRun run;
    std::string scene;
};

constexpr Area kMiddle{140, 110, 180, 130};
constexpr Area kTopBand{0, 0, 320, 30};
constexpr Area kHintBand{10, 192, 310, 234};

TEST_F(PhotoSlideshow, WithoutAChoiceItAsksForAPicture) {
    const RenderedFrames frames = Render(3);
    ASSERT_EQ(frames.Count(), 3u);
    EXPECT_GT(frames.CountIn(2, kHintBand, FrameWhite), 150) << "the hint's letters";
    EXPECT_EQ(frames.CountIn(2, kMiddle, Room), Pixels(kMiddle)) << "nothing else";
}

TEST_F(PhotoSlideshow, TheChosenPictureFramedOrStretched) {
    Keep(false, false, "a_red.png");
    RenderedFrames frames = Render(3);
    ASSERT_EQ(frames.Count(), 3u);
    EXPECT_EQ(frames.CountIn(2, kMiddle, Reddish), Pixels(kMiddle));
    // Fitted into the middle box keeping its shape: 240 x 120 with a white border, the room
    // above and below it.
    EXPECT_GT(frames.CountIn(2, {40, 56, 280, 59}, FrameWhite), 600) << "the frame's top edge";
    EXPECT_EQ(frames.CountIn(2, kTopBand, Room), Pixels(kTopBand));
    EXPECT_EQ(frames.CountIn(2, kHintBand, FrameWhite), 0) << "no hint once chosen";

    Keep(true, false, "a_red.png");
    frames = Render(3);
    EXPECT_EQ(frames.CountIn(2, kTopBand, Reddish), Pixels(kTopBand)) << "over the whole picture";
    EXPECT_TRUE(Reddish(frames.At(2, 1, 238)));
}

// The slide show moves on to the next picture of the folder (by name) after four seconds of
// 30 frames, cross-fading over the last half second; without it the picture stays.
TEST_F(PhotoSlideshow, TheSlideShowCrossFadesIntoTheNextPictureOfTheFolder) {
    Keep(false, true, "a_red.png");
    const RenderedFrames frames = Render(130);
    ASSERT_EQ(frames.Count(), 130u);
    EXPECT_EQ(frames.CountIn(100, kMiddle, Reddish), Pixels(kMiddle));
    const Rgb during = frames.At(112, 160, 120);
    EXPECT_TRUE(!Reddish(during) && !Greenish(during) && during.r > 60 && during.g > 60)
        << during.r << "," << during.g << "," << during.b;
    EXPECT_EQ(frames.CountIn(125, kMiddle, Greenish), Pixels(kMiddle));

    Keep(false, false, "a_red.png");
    const RenderedFrames still = Render(130);
    EXPECT_EQ(still.CountIn(125, kMiddle, Reddish), Pixels(kMiddle));
}

}  // namespace

}  // namespace zorvik
