// The fixed pauses of the device I/O threads. The defaults are the program's own; tests hand
// StartDeviceIO shorter ones.
#pragma once

#include <chrono>

namespace zorvik {

struct DeviceIOPauses {
    // The listener's pause after the device could not be opened or a wait failed, before it opens
    // the device afresh.
    std::chrono::milliseconds reopen{2500};
    // The listener's pause before each wait request: at most one offer is taken per pause.
    std::chrono::milliseconds offer{500};
    // How long a reader that failed waits before it ends.
    std::chrono::milliseconds readerFailure{10000};
};

}  // namespace zorvik
