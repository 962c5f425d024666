// Starting other programs without a shell: a command line is split into an argument vector by
// simple quoting rules, so no path or text in it can run a command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// Splits a command line into arguments: blanks (space, tab, line break) separate them; text in
// double quotes keeps its blanks (the quotes are dropped, `"a b"c` is one argument `a bc`, `""`
// an empty one); a backslash before a double quote or a backslash stands for that character,
// any other backslash is itself. None when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view commandLine);

// Starts the program argv[0] (found through PATH when it holds no "/") with these arguments, the
// caller's environment and current folder, none of the caller's other open files, default signal
// handling; never waits for it and leaves no zombie behind. True when the program was started.
bool LaunchProcess(const std::vector<std::string>& argv);
// The same for a command line split by SplitCommandLine. Build command lines from paths with
// quotes, or better pass an argument vector: a path may contain blanks.
bool LaunchProcess(std::u16string_view commandLine);

// A program started as a child of this process whose end can be awaited without blocking: the
// descriptor Fd() becomes readable when it has ended (a pidfd), then ExitCode() tells how.
// Dropping the object neither waits for the program nor ends it.
class CWatchedProcess {
public:
    // Starts argv[0] (found as LaunchProcess finds it) with the same environment, folder, open
    // files and signal handling as LaunchProcess. None when it cannot be started.
    static std::optional<CWatchedProcess> Start(const std::vector<std::string>& argv);
    ~CWatchedProcess();
    CWatchedProcess(CWatchedProcess&& other) noexcept;
    CWatchedProcess& operator=(CWatchedProcess&& other) noexcept;
    CWatchedProcess(const CWatchedProcess&) = delete;
    CWatchedProcess& operator=(const CWatchedProcess&) = delete;

    // -1 where the kernel has no pidfd: the end cannot be watched then.
    int Fd() const { return m_fd; }
    // Once the program has ended: its exit code, 128 + the signal that killed it, or 0 when its
    // status is gone (SIGCHLD ignored); none while it runs.
    std::optional<int> ExitCode();

private:
    CWatchedProcess(int pid, int fd) : m_pid(pid), m_fd(fd) {}
    void Drop();
    int m_pid = -1;
    int m_fd = -1;
    std::optional<int> m_exitCode;
};

}  // namespace zorvik
