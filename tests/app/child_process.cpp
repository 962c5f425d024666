/*
 * Starts a program with posix_spawn and follows it by polling: waitpid tells whether it has ended,
 * /proc which signals it catches and which files it holds open. The waits all go through
 * Running(), which reaps the process when it ends and keeps its status in m_status. From then on
 * that status, and no longer the process number, answers for the process.
 */
#include "tests/app/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/poll_until.h"

extern char** environ;

namespace zorvik {

namespace {

// The caught-signals mask of a process, from /proc/PID/status; 0 when it has ended.
unsigned long long CaughtSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The label's seven characters are followed by a tab, which stoull skips, and the mask in
        // hexadecimal.
        if (line.rfind("SigCgt:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

bool HoldsFile(pid_t pid, const std::string& path) {
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        // A descriptor may be closed between listing and reading it; the link then reads as an
        // empty path instead of throwing. The comparison is with the kernel's own name for the
        // file, so `path` has to be absolute and without symbolic links.
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == path)
            return true;
    }
    return false;
}

}  // namespace

Environment TestEnvironment(const Environment& overrides) {
    Environment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // Split at the first equals sign, since a value may contain more of them.
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Leak reports of a sanitizer build would turn a clean exit into a failure code.
    environment.try_emplace("ASAN_OPTIONS", "detect_leaks=0");
    // Applied last, so an override wins over the inherited value and over the default above.
    for (const auto& [name, value] : overrides)
        environment[name] = value;
    return environment;
}

CChildProcess::CChildProcess(const std::string& program, const Environment& environment,
                             const std::vector<std::string>& arguments,
                             const std::string& errorFile) {
    std::vector<std::string> texts;
    for (const auto& [name, value] : environment)
        texts.push_back(name + "=" + value);
    // Pointers are taken once `texts` is complete: growing the vector moves its strings and would
    // leave earlier pointers dangling. The same holds for `words` and argv below.
    std::vector<char*> envp;
    for (auto& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The error comes back as the result, not in errno. No search of PATH takes place, so
    // `program` must be a path.
    const int failed =
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + program);
}

CChildProcess::~CChildProcess() {
    // A reaped process must not be signalled, because the system may have given its number to
    // another one.
    if (Running()) {
        ::kill(m_pid, SIGKILL);
        WaitForExit(std::chrono::seconds(60));
    }
}

void CChildProcess::Signal(int signal) const {
    ::kill(m_pid, signal);
}

std::optional<int> CChildProcess::WaitForExit(std::chrono::seconds timeout) {
    // The poll's own result is not needed: after a timeout m_status is still empty.
    PollUntil([this] { return !Running(); }, timeout);
    return m_status;
}

bool CChildProcess::Running() {
    if (m_status)
        return false;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the process runs, and its number once it has ended and
    // been reaped.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
    return !m_status;
}

bool CChildProcess::WaitUntilCatches(int signal, std::chrono::seconds timeout) {
    // Signal n is bit n - 1 of the mask: SIGTERM, 15, gives 1 << 14 = 0x4000.
    const unsigned long long bit = 1ULL << (signal - 1);
    const auto catches = [&] { return (CaughtSignals(m_pid) & bit) != 0; };
    // The end of the process stops the poll too, so an early exit does not use up the whole
    // timeout; the last Running() turns that case into false.
    return PollUntil([&] { return !Running() || catches(); }, timeout) && Running();
}

bool CChildProcess::WaitUntilHolds(const std::string& path, std::chrono::seconds timeout) {
    return PollUntil([&] { return !Running() || HoldsFile(m_pid, path); }, timeout) && Running();
}

}  // namespace zorvik
