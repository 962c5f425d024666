// velmora-view: frames of both layouts shown upright in its window, and the program itself
// receiving from the real daemon and saving what it received; its help on a bare terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "daemon_fixture.h"
#include "driver/view/frame_image.h"
#include "driver/view/view_window.h"
#include "frame/layout_convert.h"
#include "tests/support/test_application.h"

namespace zorvik::velmora::testing {
namespace {

// The viewer's own window size: frames are shown without scaling.
constexpr uint32_t kWidth = 640, kHeight = 480;

// Top half red, bottom half blue, as a payload of `layout`.
std::vector<uint8_t> RedOverBlue(uint32_t layout) {
    // Rows are packed without padding: 640 * 3 = 1920 bytes each, 921600 in all.
    std::vector<uint8_t> bgr(kWidth * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {  // y from the top; rows stored bottom-up
        // Picture row 0 goes to the last stored row, at offset 479 * 1920 = 919680. A viewer that
        // forgot the flip would show blue on top.
        uint8_t* row = bgr.data() + (kHeight - 1 - y) * kWidth * 3;
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool top = y < kHeight / 2;
            // Bytes run blue, green, red, so 255 in the first one makes the bottom half blue.
            row[x * 3] = top ? 0 : 255;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = top ? 255 : 0;
        }
    }
    if (layout == 0) {
        return bgr;
    }
    // Full-size luma plus two quarter-size chroma planes: 640 * 480 * 3 / 2 = 460800 bytes.
    std::vector<uint8_t> planar(kWidth * kHeight * 3 / 2);
    BgrBottomUpToPlanar420(bgr.data(), kWidth, kHeight, planar.data());
    return planar;
}

// Samples the middle of each half (rows 120 and 360 of 480), far from the colour edge at 240 where
// subsampled chroma may blend. The limits leave room for rounding in the colour conversion. A
// failed ASSERT here leaves only this helper; the calling test goes on.
void ExpectRedOverBlue(const QImage& image) {
    ASSERT_FALSE(image.isNull());
    const QColor top = image.pixelColor(image.width() / 2, image.height() / 4);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
    EXPECT_GT(top.red(), 230);
    EXPECT_LT(top.blue(), 25);
    EXPECT_GT(bottom.blue(), 230);
    EXPECT_LT(bottom.red(), 25);
}

TEST(ViewTest, TheWindowShowsFramesOfBothLayoutsUpright) {
    // Qt needs its application object before the first widget is made.
    TestApplication();
    for (const uint32_t layout : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << "layout " << layout);
        const std::vector<uint8_t> payload = RedOverBlue(layout);
        ViewWindow window;
        window.resize(kWidth, kHeight);
        window.SetConnected(true);
        // The 7 and the true are what the title checks below look for, as "frame 7" and
        // "processed".
        window.ShowFrame(FrameToImage(payload.data(), static_cast<uint32_t>(payload.size())), 7,
                         true);
        window.show();
        ExpectRedOverBlue(window.grab().toImage());
        EXPECT_TRUE(window.windowTitle().contains("frame 7"));
        EXPECT_TRUE(window.windowTitle().contains("processed"));
        EXPECT_FALSE(window.windowIcon().isNull()) << "task bars show the viewer by its icon";
    }
    // Ten bytes match neither payload length, 921600 or 460800.
    const uint8_t odd[10] = {};
    EXPECT_TRUE(FrameToImage(odd, sizeof(odd)).isNull()) << "a length outside the table";
}

TEST(ViewTest, ReceivesFromTheDaemonAndSavesWhatItGot) {
    TestApplication();
    for (const uint32_t layout : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << "layout " << layout);
        TempFolder folder;
        const std::string picture = folder.Path() + "/picture.png";
        // The source picture is made from layout 0 in both rounds; only the daemon's --layout
        // changes, so both rounds must end in the same colours.
        const std::vector<uint8_t> payload = RedOverBlue(0);
        ASSERT_TRUE(FrameToImage(payload.data(), static_cast<uint32_t>(payload.size()))
                        .save(QString::fromStdString(picture)));
        Daemon daemon(folder, {"--source", "image:" + picture, "--size", "640x480", "--layout",
                               std::to_string(layout), "--fps", "30"});
        ASSERT_TRUE(daemon.IsUp());
        const std::string pngs = folder.Path() + "/frames";
        ASSERT_EQ(
            RunStagedProgram("velmora-view",
                             {"--socket", daemon.Socket(), "--frames", "3", "--png", pngs}, 60),
            0);
        // The last of the three frames asked for. If the file is missing the image is null, which
        // the helper reports as a failure.
        ExpectRedOverBlue(QImage(QString::fromStdString(pngs + "/frame-00003.png")));
    }
}

TEST(ViewTest, WaitsForTheDaemonAndReconnectsWhenItComesBack) {
    TempFolder folder;
    // No daemon exists yet to ask for its socket, so the path is spelled out; it has to be the one
    // the fixture uses in this folder.
    const std::string socket = folder.Path() + "/velmorad";
    const std::string pngs = folder.Path() + "/frames";
    StagedProcess view("velmora-view", {"--socket", socket, "--frames", "40", "--png", pngs});
    auto savedFrames = [&] {
        // While the folder does not exist the iterator equals the end, so the count is 0 instead
        // of an exception.
        std::error_code ignored;
        auto entries = std::filesystem::directory_iterator(pngs, ignored);
        return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
    };
    const std::vector<std::string> camera = {"--source", "pattern", "--size",
                                             "640x480",  "--fps",   "30"};
    {
        Daemon first(folder, camera);  // started after the view
        ASSERT_TRUE(first.IsUp());
        // Polls for at least 30 seconds (3000 * 10 ms), but stops at 5 of the 40 frames so that
        // the view still has work left when the daemon goes.
        for (int i = 0; i < 3000 && savedFrames() < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(savedFrames(), 5);
    }  // killed
    EXPECT_TRUE(view.IsRunning());
    Daemon second(folder, camera);
    ASSERT_TRUE(second.IsUp());
    EXPECT_EQ(view.WaitForExit(60), 0);
    // Counts the files of both connections together: frames saved after the reconnect must not
    // overwrite earlier ones, or fewer than 40 would remain.
    EXPECT_EQ(savedFrames(), 40);
}

// On a terminal without a display (no X, no Wayland, no platform asked for) the help is printed.
TEST(ViewTest, PrintsItsHelpWithoutADisplay) {
    const char* stage = std::getenv("ZORVIK_STAGE_DIR");
    ASSERT_NE(stage, nullptr);
    // The variables are removed for the child only. Joining stderr to stdout lets a failure
    // message show up in the assertions' output.
    const std::string command =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + stage +
        "/velmora-view --help 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    // Reads to the end of the output before closing, so the child is not cut off while writing.
    // The chunk has no terminating zero, hence the explicit length.
    for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) {
        output.append(chunk, got);
    }
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("--y4m"), std::string::npos) << output;
    EXPECT_NE(output.find("--socket"), std::string::npos) << output;
}

}  // namespace
}  // namespace zorvik::velmora::testing
