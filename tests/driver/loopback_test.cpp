// The real V4L2 paths, where the machine has a v4l2loopback device: one daemon feeds the device
// with a Y4M file, a second daemon uses the device as its camera and records what it captures.
// Without such a device the test is skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "daemon_fixture.h"
#include "driver/client/unique_fd.h"
#include "frame/y4m.h"

namespace zorvik::velmora::testing {
namespace {

// Probes /dev/video0 to /dev/video63 in order and returns the first node whose driver name
// contains "loopback". Nodes that are absent, cannot be opened or do not answer the query are
// passed over; nullopt means none matched.
std::optional<std::string> FindLoopbackDevice() {
    for (int n = 0; n < 64; ++n) {
        const std::string path = "/dev/video" + std::to_string(n);
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        v4l2_capability caps{};
        // The order matters: the query needs an open descriptor, and the driver name is filled in
        // only when the query succeeds.
        if (fd.IsValid() && ::ioctl(fd.Get(), VIDIOC_QUERYCAP, &caps) == 0 &&
            std::strstr(reinterpret_cast<const char*>(caps.driver), "loopback") != nullptr) {
            return path;
        }
    }
    return std::nullopt;
}

TEST(LoopbackTest, FramesWrittenToTheLoopbackComeBackThroughTheCamera) {
    const auto device = FindLoopbackDevice();
    if (!device) {
        GTEST_SKIP() << "no v4l2loopback device (modprobe v4l2loopback)";
    }
    TempFolder folder;
    constexpr uint32_t kWidth = 320, kHeight = 240;
    // Planar 4:2:0 takes one and a half bytes per pixel, here 320 * 240 * 3 / 2 = 115200.
    constexpr size_t kLength = kWidth * kHeight * 3 / 2;
    std::vector<std::vector<uint8_t>> pictures;
    const std::string video = folder.Path() + "/in.y4m";
    {
        Y4mInfo info;
        info.width = kWidth;
        info.height = kHeight;
        CY4mWriter writer(video, info);
        for (int n = 0; n < 3; ++n) {
            // Flat pictures with every byte 40, 120 or 200, so a frame mixed from two of them
            // equals none.
            pictures.emplace_back(kLength, static_cast<uint8_t>(40 + 80 * n));
            writer.WriteFrame(pictures.back().data());
        }
        writer.Commit();
    }
    TempFolder feederFolder;
    Daemon feeder(feederFolder, {"--source", "y4m:" + video, "--layout", "1", "--fps", "30",
                                 "--loopback", *device});
    // The device must be fed before the second daemon opens it as a camera.
    ASSERT_TRUE(feeder.IsUp());
    const std::string raw = folder.Path() + "/captured.raw";
    // Size and layout match the feeder's, so captured bytes compare directly with the pictures.
    Daemon camera(folder, {"--source", "camera:" + *device, "--size", "320x240", "--layout", "1",
                           "--record", "raw:" + raw, "--frames", "10"});
    ASSERT_EQ(camera.WaitForExit(60), 0);
    std::ifstream file(raw, std::ios::binary);
    const std::vector<uint8_t> captured(std::istreambuf_iterator<char>(file), {});
    // Must hold before the loop slices ten frames out of the buffer.
    ASSERT_EQ(captured.size(), 10 * kLength);
    for (size_t i = 0; i < 10; ++i) {
        const std::vector<uint8_t> frame(captured.begin() + i * kLength,
                                         captured.begin() + (i + 1) * kLength);
        // Capture can begin anywhere in the feeder's loop, so any of the pictures is accepted and
        // their order is not checked.
        EXPECT_TRUE(frame == pictures[0] || frame == pictures[1] || frame == pictures[2]) << i;
    }
}

}  // namespace
}  // namespace zorvik::velmora::testing
