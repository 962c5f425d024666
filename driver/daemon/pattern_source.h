// The built-in synthetic camera: a still room (a plastered wall, a window, a picture, a wooden
// floor) into which a head-and-shoulders figure walks from the left, stays for well over a minute
// in front of the camera with the small motions of a person at a video call (the head sways,
// turns a little, nods, breathes and blinks; the shoulders hardly move), then walks out to the
// right; the room stays empty for a quarter of a minute before the figure comes back. Skin, hair
// and clothes have texture and the camera has a little sensor noise, as a real one does. Every
// frame is a pure function of its index, so the sequence is the same on every run (96 s cycles at
// 30 frames per second).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "driver/daemon/camera_source.h"

namespace zorvik::velmora {

// A rectangle in frame pixels (x from the left, y from the top; right and bottom exclusive).
struct SceneBox {
    double left, top, right, bottom;
};

class PatternSource : public CameraSource {
public:
    static constexpr uint32_t kFramesPerSecond = 30;
    static constexpr uint32_t kCycleFrames = 96 * kFramesPerSecond;
    // The figure walks in during [kEnterFrame, kStayFrame), stays until kLeaveFrame and is gone
    // from kGoneFrame to the end of the cycle.
    static constexpr uint32_t kEnterFrame = 2 * kFramesPerSecond;
    static constexpr uint32_t kStayFrame = kEnterFrame + 3 * kFramesPerSecond + 15;
    static constexpr uint32_t kLeaveFrame = 80 * kFramesPerSecond;
    static constexpr uint32_t kGoneFrame = kLeaveFrame + 3 * kFramesPerSecond;

    explicit PatternSource(const FrameFormat& format);

    const FrameFormat& Format() const override { return m_format; }
    double FramesPerSecond() const override { return kFramesPerSecond; }
    FrameBytes NextFrame() override;
    std::string Describe() const override;

    // Frame `index` of the sequence (layout 0 or 1 as the format says).
    std::vector<uint8_t> RenderFrame(uint64_t index) const;

    // Where the head (hair included) is in frame `index`, clipped to the frame; nothing while the
    // room is empty or the head is outside the picture.
    std::optional<SceneBox> HeadAt(uint64_t index) const;

private:
    static constexpr size_t kNoiseSpread = 65536;

    std::vector<uint8_t> ToLayout(std::vector<uint8_t> bgr) const;

    FrameFormat m_format;
    std::vector<uint8_t> m_room;  // 24-bit BGR, bottom-up
    // The shoulders and chest: BGR and a cover flag per texel, top-down from the shoulders'
    // top line, centred on the figure.
    std::vector<uint8_t> m_body;
    int m_bodyHalfWidth = 0;
    int m_bodyHeight = 0;
    std::vector<int8_t> m_noise;  // sensor noise for one byte each, plus room to move
    uint64_t m_index = 0;
};

}  // namespace zorvik::velmora
