// A real camera through libv4l2: the size is negotiated to a row of the frame format table and
// libv4l2 converts the camera's own pixel format to planar 4:2:0 (layout 1); layout 0 is made
// from that with the pipeline's integer conversion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/daemon/camera_source.h"

namespace zorvik::velmora {

class V4l2Source : public CameraSource {
public:
    // Opens `device` and negotiates `preferred` (width x height) or, when the camera cannot give
    // that, the first table row it can. `framesPerSecond` > 0 asks for that rate. Throws
    // std::runtime_error.
    V4l2Source(const std::string& device, uint32_t preferredWidth, uint32_t preferredHeight,
               uint32_t layout, double framesPerSecond);
    ~V4l2Source() override;

    // The first video capture device that is not a loopback device, if there is one.
    static std::optional<std::string> FindCamera();

    const FrameFormat& Format() const override { return m_format; }
    double FramesPerSecond() const override { return m_framesPerSecond; }
    bool IsPacedByDaemon() const override { return false; }
    FrameBytes NextFrame() override;
    std::string Describe() const override;

private:
    bool TrySize(uint32_t width, uint32_t height);

    std::string m_device;
    int m_fd = -1;
    FrameFormat m_format{};
    uint32_t m_layout = 0;
    uint32_t m_planarLength = 0;
    uint32_t m_imageSize = 0;
    double m_framesPerSecond = 30.0;
    std::vector<uint8_t> m_raw;
};

}  // namespace zorvik::velmora
