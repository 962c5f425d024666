/*
 * Checks the session lookup by process id: the test's own process must give the session recorded
 * in /proc, or the user id where none is recorded, and ids without a process must fail.
 */
#include "common/session_id.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zorvik {

namespace {

uint32_t RecordedOrUid(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/sessionid");
    unsigned long value = 0xFFFFFFFF;
    file >> value;
    // A file that cannot be opened leaves the start value, so it counts as unrecorded too.
    return value == 0xFFFFFFFF ? static_cast<uint32_t>(getuid()) : static_cast<uint32_t>(value);
}

TEST(SessionId, OwnProcessIsTheProgramsSession) {
    uint32_t session = 12345;
    ASSERT_TRUE(ProcessIdToSessionId(static_cast<uint32_t>(getpid()), &session));
    EXPECT_EQ(session, CurrentSessionId());
    EXPECT_EQ(session, RecordedOrUid(getpid()));
}

TEST(SessionId, MissingProcessFailsAndLeavesTheValue) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    // Until it is reaped, the ended child would still hold its process id.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    for (uint32_t pid : {0u, static_cast<uint32_t>(child)}) {
        uint32_t session = 777;
        EXPECT_FALSE(ProcessIdToSessionId(pid, &session)) << pid;
        EXPECT_EQ(session, 777u);
    }
}

}  // namespace

}  // namespace zorvik
