// The synthetic camera: a still room with sensor noise, a textured figure that walks in, stays
// and leaves, the same on every run and in both layouts; the real face tracker follows its head
// and settles, and the noise filter calms the room without leaving a ghost of the moving head.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "driver/daemon/pattern_source.h"
#include "frame/layout_convert.h"
#include "zorvik/pipeline/filters/noise_filter.h"
#include "zorvik/pipeline/tracker/face_tracker.h"

namespace zorvik::velmora {
namespace {

constexpr uint32_t kRate = PatternSource::kFramesPerSecond;

const FrameFormat& Format(uint32_t layout) {
    return *FindFrameFormatBySize(320, 240, layout);
}

// Blue, green, red of pixel (x, y) from the top of a layout 0 frame.
std::array<int, 3> PixelAt(const std::vector<uint8_t>& frame, uint32_t x, uint32_t y) {
    const FrameFormat& f = Format(0);
    return {frame[PixelOffset(f, x, y, 0)], frame[PixelOffset(f, x, y, 1)],
            frame[PixelOffset(f, x, y, 2)]};
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

TEST(PatternSourceTest, TheFigureWalksInStaysLongAndLeavesTheRoomRarely) {
    PatternSource pattern(Format(0));
    const auto room = pattern.RenderFrame(0);
    struct Case {
        uint64_t index;
        bool figure;
    };
    const Case cases[] = {
        {1, false},
        {PatternSource::kEnterFrame - 1, false},
        {PatternSource::kEnterFrame + 2 * kRate, true},
        {PatternSource::kStayFrame + 30 * kRate, true},
        {PatternSource::kLeaveFrame - 1, true},
        {PatternSource::kGoneFrame, false},
        {PatternSource::kCycleFrames - 1, false},
        {PatternSource::kCycleFrames + PatternSource::kStayFrame, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto frame = pattern.RenderFrame(c.index);
        ASSERT_EQ(frame.size(), Format(0).length);
        EXPECT_EQ(pattern.HeadAt(c.index).has_value(), c.figure);
        // An empty room differs from the first frame by the sensor noise only.
        const int difference = LargestDifference(frame, room);
        if (c.figure) {
            EXPECT_GT(difference, 100);
        } else {
            EXPECT_GT(difference, 0) << "the sensor noise is new in every frame";
            EXPECT_LE(difference, 6);
        }
    }
    const uint32_t stay = PatternSource::kLeaveFrame - PatternSource::kStayFrame;
    EXPECT_GE(stay, 60 * kRate) << "it stays for more than a minute";
    EXPECT_GE(PatternSource::kCycleFrames - PatternSource::kGoneFrame + PatternSource::kEnterFrame,
              10 * kRate)
        << "the empty room lasts long enough for the tracker to forget the figure";
    // In the middle of its stay the face (skin, more red than blue) is at the head's middle.
    const uint64_t middle = PatternSource::kStayFrame + 20 * kRate;
    const SceneBox head = *pattern.HeadAt(middle);
    const auto face = PixelAt(pattern.RenderFrame(middle),
                              static_cast<uint32_t>(head.left + 0.4 * (head.right - head.left)),
                              static_cast<uint32_t>((head.top + head.bottom) / 2 + 6));
    EXPECT_GT(face[2], face[0] + 50);
}

TEST(PatternSourceTest, FramesAreTheSameOnEveryRunAndInBothLayouts) {
    PatternSource first(Format(0)), second(Format(0)), planar(Format(1));
    for (const uint64_t index : {0u, 120u, 287u, 2000u}) {
        const auto bgr = first.RenderFrame(index);
        EXPECT_EQ(bgr, second.RenderFrame(index));
        std::vector<uint8_t> expected(Format(1).length);
        BgrBottomUpToPlanar420(bgr.data(), 320, 240, expected.data());
        EXPECT_EQ(planar.RenderFrame(index), expected);
    }
    EXPECT_EQ(first.NextFrame().Length(), Format(0).length);
}

bool Holds(const RectU& rect, double x, double y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The tracker of the frame pipeline on the camera's frames, with its clock at the camera's rate:
// from a quarter of a minute after the figure has come until it leaves, the smoothed face holds
// the head, is not much larger than it, and the zoom stands still on it; so it is again after
// the room has been empty and the figure comes back.
TEST(PatternSourceTest, TheFaceTrackerFindsTheHeadAndItsZoomSettles) {
    {
        const FrameFormat& format = Format(0);
        PatternSource pattern(format);
        auto clock = std::make_shared<CManualTickSource>(1000000);
        CFaceTracker tracker(clock);
        const uint64_t settled = PatternSource::kStayFrame + 15 * kRate;
        const uint64_t end = PatternSource::kCycleFrames + settled + 5 * kRate;
        RectD zoom;
        bool zoomSeen = false;
        int misses = 0, moves = 0, frames = 0;
        for (uint64_t index = 0; index < end; ++index) {
            clock->SetMs(static_cast<uint32_t>(1000000 + index * 1000 / kRate));
            const std::vector<uint8_t> frame = pattern.RenderFrame(index);
            const TrackerResult result = tracker.Track(ConstFrameView{frame.data(), format}, 0);
            const uint64_t f = index % PatternSource::kCycleFrames;
            if (f < settled || f >= PatternSource::kLeaveFrame) {
                zoomSeen = false;
                continue;
            }
            ++frames;
            const SceneBox head = *pattern.HeadAt(index);
            const double x = (head.left + head.right) / 2, y = (head.top + head.bottom) / 2;
            const double area = (head.right - head.left) * (head.bottom - head.top);
            const RectU& slow = result.slow;
            const double slowArea = double(slow.right - slow.left) * (slow.bottom - slow.top);
            misses += !Holds(slow, x, y) || slowArea > 2.0 * area;
            EXPECT_TRUE(Holds(result.zoomTarget, x, y));
            moves += zoomSeen && !(result.zoom == zoom);
            zoom = result.zoom;
            zoomSeen = true;
        }
        EXPECT_EQ(misses, 0) << "of " << frames << " frames";
        EXPECT_EQ(moves, 0) << "the zoom moved while the figure stayed";
    }
}

// The noise filter on the camera: the still wall comes out calmer than the camera gives it (the
// sensor noise is filtered), and the moving, textured head stays sharp instead of leaving a
// ghost behind.
TEST(PatternSourceTest, TheNoiseFilterCalmsTheWallAndKeepsTheMovingHead) {
    const FrameFormat& format = Format(0);
    PatternSource pattern(format);
    NoiseState state;
    std::vector<uint8_t> filtered(format.length), previousFiltered, previousCamera;
    double cameraFlicker = 0, filteredFlicker = 0, headError = 0;
    int flickerSamples = 0, headSamples = 0;
    const uint64_t start = PatternSource::kStayFrame + 10 * kRate;
    for (uint64_t index = start; index < start + 3 * kRate; ++index) {
        const std::vector<uint8_t> camera = pattern.RenderFrame(index);
        NoiseFilter(filtered.data(), ConstFrameView{camera.data(), format}, state, false);
        if (index < start + kRate) {  // the filter settles first
            previousCamera = camera;
            previousFiltered = filtered;
            continue;
        }
        // The wall: a patch in the upper left, away from the picture and the figure.
        for (uint32_t y = 5; y < 25; ++y) {
            for (uint32_t x = 5; x < 25; ++x) {
                const size_t at = PixelOffset(format, x, y, 1);
                cameraFlicker += std::abs(int(camera[at]) - int(previousCamera[at]));
                filteredFlicker += std::abs(int(filtered[at]) - int(previousFiltered[at]));
                ++flickerSamples;
            }
        }
        const SceneBox head = *pattern.HeadAt(index);
        for (uint32_t y = uint32_t(head.top); y < uint32_t(head.bottom); ++y) {
            for (uint32_t x = uint32_t(head.left); x < uint32_t(head.right); ++x) {
                const size_t at = PixelOffset(format, x, y, 1);
                headError += std::abs(int(filtered[at]) - int(camera[at]));
                ++headSamples;
            }
        }
        previousCamera = camera;
        previousFiltered = filtered;
    }
    cameraFlicker /= flickerSamples;
    filteredFlicker /= flickerSamples;
    EXPECT_GT(cameraFlicker, 1.0) << "the camera has sensor noise";
    EXPECT_LT(filteredFlicker, 0.5 * cameraFlicker);
    EXPECT_LT(headError / headSamples, 6.0) << "the filtered head follows the camera's";
}

}  // namespace
}  // namespace zorvik::velmora
