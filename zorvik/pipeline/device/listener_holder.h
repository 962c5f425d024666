// The one device I/O listener of the program, created by StartDeviceIO and kept until exit.
#pragma once

#include "zorvik/pipeline/device/device_io_pauses.h"
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

class CDeviceIOListener;

// Creates (with `engine` and `pauses`) and starts the listener unless it exists.
void CreateListener(IFrameEngine& engine, const DeviceIOPauses& pauses);
// The listener, or null while none was created.
CDeviceIOListener* Listener();

}  // namespace zorvik
