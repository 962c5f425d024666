// A device reader allocates nothing per frame once its window has the frame's size: the reader's
// own thread (the frames it exchanges with a scripted driver over the daemon's socket, and
// filters with every switch on, where they lie) is counted; the driver's threads, which build
// every reply afresh, are not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/alloc/allocation_counter.h"
#include "tests/deviceio/device_test_support.h"
#include "tests/deviceio/scripted_driver.h"
#include "zorvik/pipeline/device/device_io_reader.h"
#include "zorvik/pipeline/device/driver_link.h"
#include "zorvik/pipeline/filters/frame_mark.h"

namespace zorvik {

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kCountedFrames = 30;

// An inactive engine that has the reader's thread counted: the reader asks it every frame.
class WatchingEngine final : public IFrameEngine {
public:
    bool IsActive() override {
        alloc_count::WatchThisThread();
        return false;
    }
    void DrawFrame(uint32_t, const TrackingInfo&, uint8_t*, uint8_t*, const FrameFormat&) override {
    }
    uint32_t AddReader() override {
        alloc_count::WatchThisThread();
        return 0;
    }
    void RemoveReader(uint32_t) override {}
    void LoadScript(const std::string&) override {}
    void ShutdownScript(const std::string&) override {}
};

// Waits (generously) until `done` holds.
template <typename Done>
bool WaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class DeviceReaderAllocation : public testing::TestWithParam<uint32_t> {};

TEST_P(DeviceReaderAllocation, SteadyFramesAllocateNothingOnTheReaderThread) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    const FrameFormat& format = *FindFrameFormatBySize(640, 480, GetParam());
    PrivateRuntimeDir runtime;
    std::atomic<int> processed{0};
    // Every exchange gets a camera frame; a window too small for it first hears its size.
    ScriptedDriver driver(runtime.SocketPath(), [&](const ScriptedRequest& request) {
        if (request.code != velmora::IOCTL_EXCHANGE_FRAME) {
            return ScriptedReply{};
        }
        if (request.input.size() == kHeaderSize + format.length &&
            IsMarkedFrame(request.input.data() + kHeaderSize, format.length)) {
            ++processed;
        }
        DeviceHeader reply{};
        reply.payloadLength = format.length;
        reply.frameCount = 1;
        const bool fits = request.outputCapacity >= kHeaderSize + format.length;
        return FrameReply(reply, fits ? format.length : 0);
    });

    auto switches = MakeRef<FilterSwitches>();
    switches->faceTracking = switches->showFaceLocation = switches->noiseFilter =
        switches->solarize = switches->inverse = switches->edgeDetection = switches->debugSwitch1 =
            switches->debugSwitch2 = true;
    switches->zoomLevel = 2;
    WatchingEngine engine;
    CLockedList<CDeviceIOReader> running;
    auto reader = std::make_unique<CDeviceIOReader>(
        switches, engine, static_cast<uint32_t>(getpid()), 1, 2, std::chrono::milliseconds(50));
    CDeviceIOReader& started = *reader;
    running.Push(std::move(reader));
    started.Start(running);

    ASSERT_TRUE(WaitUntil([&] { return processed >= kWarmUpFrames; })) << "no frames processed";
    uint64_t allocations = 0;
    std::string stacks;
    {
        alloc_count::CAllocationWindow window(alloc_count::Threads::kWatched);
        const int processedBefore = processed;
        ASSERT_TRUE(WaitUntil([&] { return processed >= processedBefore + kCountedFrames; }));
        allocations = window.Allocations();
        stacks = window.Stacks();
    }

    running.Pop().reset();  // stops the reader and waits for it
    running.TakeDetached();
    EXPECT_EQ(allocations, 0u) << "over " << kCountedFrames << " or more frames\n" << stacks;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeviceReaderAllocation,
                         testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420));

}  // namespace

}  // namespace zorvik
