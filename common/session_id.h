// Session ids: the program accepts only video applications of its own login session. A process's
// session is its kernel login session (/proc/PID/sessionid) where the kernel records one, else its
// user id.
#pragma once

#include <cstdint>

namespace zorvik {

// The session of the program's own process.
uint32_t CurrentSessionId();

// The session of `processId`; false (and `*sessionId` untouched) when the process does not exist
// or cannot be inspected.
bool ProcessIdToSessionId(uint32_t processId, uint32_t* sessionId);

}  // namespace zorvik
