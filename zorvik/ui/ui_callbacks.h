// The callbacks that start-up hands to the engine, the script dialogs and the device I/O. Each
// may run on any thread and only posts a message to the main dialog.
#pragma once

#include <cstdint>

#include "zorvik/engine/movique.h"

namespace zorvik {

// Install Flash, show message, text input and file input.
EngineCallbacks MainWindowEngineCallbacks();

// The camera-event handler: code 0 (an application started taking frames) runs the messenger
// check and, with the automatic pop-up on, shows the window; code 1 (the last one stopped) hides
// the shown window when the automatic pop-up is on.
void OnCameraEvent(uint32_t code, uint32_t clientProcessId);

}  // namespace zorvik
