// ProcessFrame allocates nothing once a few frames of one format have passed: every switch on,
// both layouts, the frame processed where it lies (as the device reader does) or into another
// buffer, with the engine inactive (the zoom crop) or active, and while a held frame is kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/alloc/allocation_counter.h"
#include "tests/alloc/moving_frames.h"
#include "zorvik/pipeline/filters/frame_mark.h"
#include "zorvik/pipeline/frame_processor.h"
#include "zorvik/pipeline/tracker/tick_source.h"

namespace zorvik {

namespace {

constexpr int kWarmUpFrames = 5;
constexpr int kCountedFrames = 20;
constexpr int kDisturbedFrames = 150;  // five seconds at 33 ms

// An active engine that copies the picture to the output, as a world with nothing to draw does.
class CopyingEngine final : public IFrameEngine {
public:
    bool IsActive() override { return true; }
    void DrawFrame(uint32_t, const TrackingInfo&, uint8_t* picture, uint8_t* output,
                   const FrameFormat& format) override {
        if (picture != output) {
            std::memcpy(output, picture, format.length);
        }
    }
    uint32_t AddReader() override { return 1; }
    void RemoveReader(uint32_t) override {}
    void LoadScript(const std::string&) override {}
    void ShutdownScript(const std::string&) override {}
};

struct ProcessCase {
    const char* name;
    bool inPlace;
    bool engineActive;
    bool holding;  // a produced frame fed back starts the hold during the warm-up
    // Every frame unlike the last (a camera that moves or a light that flickers): the tracker
    // restarts its maps after three seconds of it, within the counted frames.
    bool disturbed;
};

void SwitchEverythingOn(FilterSwitches& s) {
    s.faceTracking = s.showFaceLocation = s.noiseFilter = s.solarize = s.inverse = s.edgeDetection =
        s.debugSwitch1 = s.debugSwitch2 = true;
    s.zoomLevel = 2;
}

class FrameProcessorAllocation : public testing::TestWithParam<uint32_t> {};

TEST_P(FrameProcessorAllocation, SteadyFramesAllocateNothing) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    const FrameFormat& format = *FindFrameFormatBySize(640, 480, GetParam());
    const ProcessCase cases[] = {
        {"in place, zoom crop", true, false, false, false},
        {"into another buffer, zoom crop", false, false, false, false},
        {"in place, engine active", true, true, false, false},
        {"into another buffer, engine active", false, true, false, false},
        {"in place, holding", true, false, true, false},
        {"in place, disturbed", true, false, false, true},
    };
    for (const ProcessCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto switches = MakeRef<FilterSwitches>();
        SwitchEverythingOn(*switches);
        CopyingEngine copying;
        auto ticks = std::make_shared<CManualTickSource>(1000000);
        CFrameProcessor processor(switches, c.engineActive ? copying : NoFrameEngine(), ticks);
        std::vector<uint8_t> in, out(format.length);
        auto step = [&](int frame) {
            if (c.disturbed) {
                in.assign(format.length, frame % 2 ? 0xF0 : 0x10);
            } else {
                PaintMovingFrame(in, format, frame);
            }
            uint8_t* target = c.inPlace ? in.data() : out.data();
            processor.ProcessFrame(0, target, in.data(), format.length, 1);
            ticks->AdvanceMs(33);
        };
        for (int frame = 0; frame < kWarmUpFrames; ++frame) {
            step(frame);
        }
        if (c.holding) {
            std::vector<uint8_t> fedBack(c.inPlace ? in : out);
            ASSERT_TRUE(IsMarkedFrame(fedBack.data(), format.length));
            processor.ProcessFrame(0, out.data(), fedBack.data(), format.length, 1);
            step(kWarmUpFrames);
        }

        alloc_count::CAllocationWindow window;
        const int counted = c.disturbed ? kDisturbedFrames : kCountedFrames;
        for (int frame = 0; frame < counted; ++frame) {
            step(kWarmUpFrames + 1 + frame);
        }
        EXPECT_EQ(window.Allocations(), 0u) << window.Stacks();
        EXPECT_EQ(processor.LastTrackingInfo().active, 1u) << "the tracker ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameProcessorAllocation,
                         testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420));

}  // namespace

}  // namespace zorvik
