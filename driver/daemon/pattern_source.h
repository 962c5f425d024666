// The built-in synthetic camera: a still room (wall, window, picture, floor) into which a
// head-and-shoulders figure enters from the left, sways and bobs in the middle, and leaves to the
// right, then the room stays empty for a while. Every frame is a pure function of its index, so
// the sequence is the same on every run (12 s cycles at 30 frames per second).
#pragma once

#include <cstdint>
#include <vector>

#include "driver/daemon/camera_source.h"

namespace velmora {

class PatternSource : public CameraSource {
public:
    static constexpr uint32_t kCycleFrames = 360;

    explicit PatternSource(const FrameFormat& format);

    const FrameFormat& Format() const override { return m_format; }
    double FramesPerSecond() const override { return 30.0; }
    FrameBytes NextFrame() override;
    std::string Describe() const override;

    // Frame `index` of the sequence (layout 0 or 1 as the format says).
    std::vector<uint8_t> RenderFrame(uint64_t index) const;

private:
    FrameFormat m_format;
    std::vector<uint8_t> m_room;  // 24-bit BGR, bottom-up
    uint64_t m_index = 0;
};

}  // namespace velmora
