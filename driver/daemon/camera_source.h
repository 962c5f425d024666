// A camera for the daemon: something that yields one frame payload after another in one row of
// the frame format table.
#pragma once

#include <memory>
#include <string>

#include "driver/daemon/frame_bytes.h"
#include "frame/frame_format.h"

namespace zorvik::velmora {

class CameraSource {
public:
    virtual ~CameraSource() = default;

    // The table row every frame of this source has.
    virtual const FrameFormat& Format() const = 0;

    // The source's own frame rate (a file's rate, or the camera's).
    virtual double FramesPerSecond() const = 0;

    // True when NextFrame returns at once and the daemon paces the frames; false when NextFrame
    // itself waits for the device (a real camera).
    virtual bool IsPacedByDaemon() const { return true; }

    // The next frame; an empty one when a source that waits for its device has nothing yet (the
    // caller asks again). Throws std::runtime_error when the source has failed for good.
    virtual FrameBytes NextFrame() = 0;

    virtual std::string Describe() const = 0;
};

}  // namespace zorvik::velmora
