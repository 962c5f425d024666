// A video application that lives inside the daemon (a recorder, a loopback device): it is offered
// to the programs like any other and receives every frame delivered to it.
#pragma once

#include <string>

#include "driver/daemon/frame_bytes.h"

namespace zorvik::velmora {

class Application {
public:
    virtual ~Application() = default;

    // One delivered frame: the program's picture, or the camera frame unchanged.
    virtual void Deliver(const FrameBytes& frame, bool fromProgram) = 0;

    // True once the application wants no more frames (a recorder that has its frame count); the
    // daemon then removes it like an application that closed the camera.
    virtual bool IsFinished() const { return false; }

    // Completes the output (a recording gets its final name). Called once, before destruction.
    virtual void Finish() {}

    virtual std::string Describe() const = 0;
};

}  // namespace zorvik::velmora
