// A program started by a test as a real process, with an environment of the test's making. The
// destructor kills and reaps a process the test left running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvik {

using Environment = std::map<std::string, std::string>;

// The test's own environment with `overrides` applied.
Environment TestEnvironment(const Environment& overrides);

class CChildProcess {
public:
    // `errorFile`, when given, receives the program's standard error.
    CChildProcess(const std::string& program, const Environment& environment,
                  const std::vector<std::string>& arguments = {},
                  const std::string& errorFile = {});
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const;
    // The exit status (as from waitpid) once the process has ended, or nothing after `timeout`.
    std::optional<int> WaitForExit(std::chrono::seconds timeout);
    bool Running();

    // Poll until the process catches `signal` (its handler is installed) or holds a descriptor on
    // `path`; false when it ended or the time ran out first.
    bool WaitUntilCatches(int signal, std::chrono::seconds timeout);
    bool WaitUntilHolds(const std::string& path, std::chrono::seconds timeout);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

}  // namespace zorvik
