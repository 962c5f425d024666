/*
 * Maps a process to a session number by reading /proc, with a user id as the fallback where no
 * login session is recorded.
 */
#include "common/session_id.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zorvik {

namespace {
// The kernel's value for "no login session recorded".
constexpr uint32_t kUnsetSession = 0xFFFFFFFF;

bool ReadRecordedSession(const std::string& procDir, uint32_t* session) {
    std::ifstream file(procDir + "/sessionid");
    unsigned long value = 0;
    // A file that cannot be opened, text that is not a number and the unset value all count as no
    // record, and *session is then left alone.
    if (!(file >> value) || value == kUnsetSession) {
        return false;
    }
    *session = static_cast<uint32_t>(value);
    return true;
}
}  // namespace

bool ProcessIdToSessionId(uint32_t processId, uint32_t* sessionId) {
    if (processId == 0) {
        return false;
    }
    const std::string procDir = "/proc/" + std::to_string(processId);
    struct stat info {};
    // The directory's existence stands for that of the process, and its owner is needed for the
    // fallback below.
    if (stat(procDir.c_str(), &info) != 0) {
        return false;
    }
    uint32_t session = 0;
    if (!ReadRecordedSession(procDir, &session)) {
        session = static_cast<uint32_t>(info.st_uid);
    }
    *sessionId = session;
    return true;
}

uint32_t CurrentSessionId() {
    uint32_t session = 0;
    if (ProcessIdToSessionId(static_cast<uint32_t>(getpid()), &session)) {
        return session;
    }
    return static_cast<uint32_t>(getuid());
}

}  // namespace zorvik
