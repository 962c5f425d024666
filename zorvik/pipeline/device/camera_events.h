// The camera-event handler of the device I/O: set on the user-interface thread, called on reader
// threads.
#pragma once

#include "zorvik/pipeline/device/device_io.h"

namespace zorvik {

void SetCameraEventHandler(CameraEventHandler handler);
void SendCameraEvent(uint32_t code, uint32_t clientProcessId);

}  // namespace zorvik
