// The engine's commands and their argument records. A record lives on the stack of the caller
// that waits in PlaceBlockingCmd; the engine thread reads and writes it in place.
#pragma once

#include <cstdint>
#include <string>

#include "frame/frame_format.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

enum EngineCommand : uint32_t {
    kCmdLoadScript = 1,
    kCmdShutdownScript = 2,
    kCmdAddReader = 3,
    kCmdRemoveReader = 4,
    kCmdDrawFrame = 5,
};

// Commands 1 and 2.
struct ScriptPathArgs {
    uint32_t command;
    std::string path;  // UTF-8
};

// Command 3: the engine stores the new reader id in *slot.
struct AddReaderArgs {
    uint32_t command = kCmdAddReader;
    uint32_t* slot = nullptr;
};

// Command 4.
struct RemoveReaderArgs {
    uint32_t command = kCmdRemoveReader;
    uint32_t readerId = 0;
};

// Command 5: the engine draws on `picture` and writes `output`.
struct DrawFrameArgs {
    uint32_t command = kCmdDrawFrame;
    uint32_t readerId = 0;
    TrackingInfo info;
    uint8_t* picture = nullptr;
    uint8_t* output = nullptr;
    const FrameFormat* format = nullptr;
};

}  // namespace zorvik
