// A camera that plays a 4:2:0 Y4M file over and over. Layout 1 passes the pictures on as they
// are; layout 0 converts each with the integer conversion of the pipeline.
#pragma once

#include <string>
#include <vector>

#include "driver/daemon/camera_source.h"
#include "frame/y4m.h"

namespace zorvik::velmora {

class Y4mSource : public CameraSource {
public:
    // Throws std::runtime_error (or CY4mError) when the file cannot be read or its size is not a
    // row of the frame format table.
    Y4mSource(const std::string& path, uint32_t layout);

    const FrameFormat& Format() const override { return m_format; }
    double FramesPerSecond() const override;
    FrameBytes NextFrame() override;
    std::string Describe() const override;

private:
    CY4mReader m_reader;
    FrameFormat m_format{};
    std::vector<uint8_t> m_planar;
};

}  // namespace zorvik::velmora
