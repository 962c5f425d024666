// The short-lived threads behind StartScriptAsync: each runs one script start or stop on the
// listener.
#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

class CDeviceIOListener;

// Starts a thread that runs the request on `listener` (when it still exists then).
void StartScriptThread(std::string path, bool start);

// Waits until no script thread runs any more (or `timeoutMs` has passed); true when none runs.
bool WaitForScriptThreads(uint32_t timeoutMs);

}  // namespace zorvik
