// IFrameEngine: the animation engine as the frame pipeline sees it. The pipeline does not depend on
// the engine: start-up hands the device I/O the engine's implementation (EngineForPipeline of
// zorvik/engine/engine.h); a run without an engine hands it NoFrameEngine().
//
// Every call comes from a device I/O thread (a reader, a script start thread) and blocks until the
// engine thread has carried it out. An implementation whose engine is not there (not yet created,
// or gone) is inactive, AddReader returns 0 and the other calls do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "frame/frame_format.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

class IFrameEngine {
public:
    virtual ~IFrameEngine() = default;

    // Whether the engine has active scripts, which makes the readers process frames.
    virtual bool IsActive() = 0;
    // The engine draws the running animations on `picture` and writes `output` (both of
    // `format`), for the reader `readerId`. They may be the same bytes (a reader processes the
    // frame where it lies): the picture is read whole before the output is written.
    virtual void DrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture,
                           uint8_t* output, const FrameFormat& format) = 0;
    // A reader registers when it starts exchanging frames (the engine's id for it, 0 without an
    // engine) and unregisters when it ends.
    virtual uint32_t AddReader() = 0;
    virtual void RemoveReader(uint32_t readerId) = 0;
    // Script start threads load and shut down scripts (UTF-8 paths).
    virtual void LoadScript(const std::string& path) = 0;
    virtual void ShutdownScript(const std::string& path) = 0;

protected:
    IFrameEngine() = default;
    IFrameEngine(const IFrameEngine&) = default;
    IFrameEngine& operator=(const IFrameEngine&) = default;
};

// The engine of a run without one: never active, AddReader returns 0, the rest does nothing.
IFrameEngine& NoFrameEngine();

}  // namespace zorvik
