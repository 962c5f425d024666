// What velmorad's recorders write for a Y4M camera, byte for byte, in both layouts, to files,
// fifos, devices and the standard output; and the daemon ending by itself once its last recorder
// has its frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "daemon_fixture.h"
#include "frame/layout_convert.h"
#include "frame/y4m.h"

namespace zorvik::velmora::testing {
namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;
constexpr size_t kPlanarLength = kWidth * kHeight * 3 / 2;

// Three pictures that differ in every plane.
std::vector<std::vector<uint8_t>> MakePictures() {
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t n = 0; n < 3; ++n) {
        std::vector<uint8_t> picture(kPlanarLength);
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = static_cast<uint8_t>(i * (n + 3) + 40 * n + (i / kWidth));
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Writes `pictures` as a Y4M file at `path`; returns the path.
std::string WriteVideo(const std::string& path, const std::vector<std::vector<uint8_t>>& pictures) {
    Y4mInfo info;
    info.width = kWidth;
    info.height = kHeight;
    CY4mWriter writer(path, info);
    for (const auto& picture : pictures) {
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
    return path;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST(RecorderTest, RecordsEveryFrameOfALoopedY4mFileInBothLayouts) {
    const auto pictures = MakePictures();
    for (const uint32_t layout : {0u, 1u}) {
        SCOPED_TRACE(::testing::Message() << "layout " << layout);
        TempFolder folder;
        const std::string video = WriteVideo(folder.Path() + "/in.y4m", pictures);
        const std::string raw = folder.Path() + "/out.raw";
        const std::string y4m = folder.Path() + "/out.y4m";
        constexpr int kFrames = 7;  // loops over the file twice and a bit
        Daemon daemon(folder, {"--source", "y4m:" + video, "--layout", std::to_string(layout),
                               "--fps", "100", "--record", "raw:" + raw, "--record", "y4m:" + y4m,
                               "--frames", std::to_string(kFrames)});
        ASSERT_EQ(daemon.WaitForExit(60), 0);

        std::vector<uint8_t> expectedRaw, expectedY4mPictures;
        for (int i = 0; i < kFrames; ++i) {
            const auto& picture = pictures[i % pictures.size()];
            if (layout == 1) {
                expectedRaw.insert(expectedRaw.end(), picture.begin(), picture.end());
                expectedY4mPictures.insert(expectedY4mPictures.end(), picture.begin(),
                                           picture.end());
                continue;
            }
            std::vector<uint8_t> bgr(kWidth * kHeight * 3), back(kPlanarLength);
            Planar420ToBgrBottomUp(picture.data(), kPlanarLength, kWidth, kHeight, bgr.data());
            BgrBottomUpToPlanar420(bgr.data(), kWidth, kHeight, back.data());
            expectedRaw.insert(expectedRaw.end(), bgr.begin(), bgr.end());
            expectedY4mPictures.insert(expectedY4mPictures.end(), back.begin(), back.end());
        }
        EXPECT_TRUE(ReadAll(raw) == expectedRaw);

        CY4mReader reader(y4m);
        EXPECT_EQ(reader.Info().width, kWidth);
        EXPECT_EQ(reader.Info().height, kHeight);
        std::vector<uint8_t> recorded, picture(kPlanarLength);
        while (reader.ReadFrame(picture.data())) {
            recorded.insert(recorded.end(), picture.begin(), picture.end());
        }
        EXPECT_TRUE(recorded == expectedY4mPictures);
    }
}

// The same Y4M recording to a regular file, to a fifo that another process reads and to the
// standard output through a pipe, and a raw one to a device (a link to /dev/null): the fifo and
// the pipe carry the file's bytes exactly, and neither the fifo nor the device is replaced.
TEST(RecorderTest, RecordsToAFifoTheStandardOutputAndADeviceAsTheyAre) {
    const auto pictures = MakePictures();
    TempFolder folder;
    const std::string video = WriteVideo(folder.Path() + "/in.y4m", pictures);
    const std::string regular = folder.Path() + "/regular.y4m", fifo = folder.Path() + "/fifo";
    const std::string device = folder.Path() + "/null.raw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", device);
    const char* stage = std::getenv("ZORVIK_STAGE_DIR");
    ASSERT_NE(stage, nullptr);
    const std::string daemon =
        std::string(stage) + "/velmorad --socket '" + folder.Path() +
        "/velmorad' --source 'y4m:" + video + "' --fps 100 --frames 7 --record 'y4m:" + regular +
        "' --record 'y4m:" + fifo + "' --record 'raw:" + device + "' --record y4m:-";
    // The shell holds the fifo open (read and write) while the daemon runs, so that the daemon,
    // which refuses a fifo nobody reads, finds a reader whenever cat gets to open it; cat sees
    // the end once the daemon and the shell have closed it.
    const std::string script = "exec 3<> '" + fifo + "'; cat '" + fifo + "' > '" + folder.Path() +
                               "/from-fifo' 3<&- & " + daemon + " 3<&- | cat > '" + folder.Path() +
                               "/from-pipe' 3<&-; exec 3<&-; wait";
    ASSERT_EQ(std::system(("timeout 120 sh -c \"" + script + "\" 2>/dev/null").c_str()), 0);
    const std::vector<uint8_t> expected = ReadAll(regular);
    ASSERT_GT(expected.size(), 7 * kPlanarLength);
    EXPECT_TRUE(ReadAll(folder.Path() + "/from-fifo") == expected);
    EXPECT_TRUE(ReadAll(folder.Path() + "/from-pipe") == expected);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::status(device).type(), std::filesystem::file_type::character);
    EXPECT_TRUE(std::filesystem::is_symlink(device));
}

// A fifo that nobody reads is refused at once: the daemon does not stop serving to wait for a
// reader.
TEST(RecorderTest, AFifoThatNobodyReadsIsRefused) {
    TempFolder folder;
    const std::string fifo = folder.Path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(RunStagedProgram("velmorad",
                               {"--socket", folder.Path() + "/velmorad", "--source", "pattern",
                                "--size", "160x120", "--record", "raw:" + fifo},
                               30),
              1);
}

TEST(RecorderTest, TerminationCompletesTheRecordings) {
    TempFolder folder;
    const std::string raw = folder.Path() + "/out.raw";
    const std::string y4m = folder.Path() + "/out.y4m";
    Daemon daemon(folder, {"--source", "pattern", "--size", "160x120", "--layout", "1", "--fps",
                           "30", "--record", "raw:" + raw, "--record", "y4m:" + y4m});
    ASSERT_TRUE(daemon.IsUp());
    EXPECT_FALSE(std::filesystem::exists(raw)) << "a recording appears only when complete";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    daemon.Signal(SIGTERM);
    ASSERT_EQ(daemon.WaitForExit(60), 0);
    const size_t length = ReadAll(raw).size();
    EXPECT_EQ(length % kPlanarLength, 0u);
    // The Y4M file, when a frame came at all, holds the same whole frames.
    if (length > 0) {
        CY4mReader reader(y4m);
        std::vector<uint8_t> picture(kPlanarLength);
        size_t frames = 0;
        while (reader.ReadFrame(picture.data())) {
            ++frames;
        }
        EXPECT_EQ(frames, length / kPlanarLength);
    }
}

TEST(RecorderTest, WithAProgramAttachedEveryFrameIsRecordedInOrderProcessedOrUnchanged) {
    const auto pictures = MakePictures();
    TempFolder folder;
    const std::string video = WriteVideo(folder.Path() + "/in.y4m", pictures);
    const std::string raw = folder.Path() + "/out.raw";
    constexpr int kFrames = 24;
    Daemon daemon(folder, {"--source", "y4m:" + video, "--layout", "1", "--fps", "30", "--record",
                           "raw:" + raw, "--frames", std::to_string(kFrames)});
    ASSERT_TRUE(daemon.IsUp());
    ProgramPeer program(daemon.Socket());
    DeviceHeader offer{};
    ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
    CallResult frame;
    ASSERT_TRUE(program.StartReader(offer, &frame));
    // The reader inverts every frame until the recorder, done, goes away.
    while (frame.error == kErrorSuccess) {
        std::vector<uint8_t> picture(frame.output.begin() + 36, frame.output.end());
        for (uint8_t& b : picture) {
            b = static_cast<uint8_t>(255 - b);
        }
        frame = program.Exchange(picture);
    }
    EXPECT_EQ(frame.error, kErrorOperationAborted);
    ASSERT_EQ(daemon.WaitForExit(60), 0);

    const std::vector<uint8_t> recorded = ReadAll(raw);
    ASSERT_EQ(recorded.size(), kFrames * kPlanarLength);
    int processed = 0;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> got(recorded.begin() + i * kPlanarLength,
                                       recorded.begin() + (i + 1) * kPlanarLength);
        std::vector<uint8_t> inverted = pictures[i % 3];
        for (uint8_t& b : inverted) {
            b = static_cast<uint8_t>(255 - b);
        }
        EXPECT_TRUE(got == pictures[i % 3] || got == inverted);
        processed += got == inverted;
    }
    EXPECT_GT(processed, kFrames / 3);
}

}  // namespace
}  // namespace zorvik::velmora::testing
