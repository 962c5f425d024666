// A camera that shows one still picture: the image file scaled (and cropped to keep its aspect)
// to the frame size.
#pragma once

#include <string>

#include "driver/daemon/camera_source.h"

namespace zorvik::velmora {

class ImageSource : public CameraSource {
public:
    // Throws std::runtime_error when the picture cannot be loaded.
    ImageSource(const std::string& path, const FrameFormat& format);

    const FrameFormat& Format() const override { return m_format; }
    double FramesPerSecond() const override { return 30.0; }
    FrameBytes NextFrame() override { return m_frame; }
    std::string Describe() const override;

private:
    std::string m_path;
    FrameFormat m_format;
    FrameBytes m_frame;
};

}  // namespace zorvik::velmora
