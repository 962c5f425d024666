/*
 * Ends running copies of the listed programs by scanning the processes in rounds. In a round,
 * StopInstances takes the ids from the source, reads the path of each executable, matches its file
 * name and sends a signal chosen by session. StopRunningProgram repeats the rounds with a pause
 * between them until one finds no match or the limit is reached, and keeps the set of killed ids
 * across rounds.
 */
#include "installer/stop_program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <thread>

#include "common/session_id.h"

namespace zorvik {

namespace {

// Five calls have at most four pauses between them, so the sleeping adds up to about 4 seconds.
constexpr int kMaxCalls = 5;
constexpr std::chrono::milliseconds kPause(1000);

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<std::vector<pid_t>> ProcFolderIds() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc", error);
    if (error) {
        return std::nullopt;
    }
    std::vector<pid_t> ids;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        pid_t id = 0;
        const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), id);
        // The whole name must be a number: 123 passes, self fails to parse, and 12ab stops early
        // at the a.
        if (failure == std::errc() && end == name.data() + name.size() && id > 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The executable of a process; none when it is gone or may not be inspected.
std::optional<std::string> ExecutableOf(pid_t id) {
    std::error_code error;
    std::filesystem::path path =
        std::filesystem::read_symlink("/proc/" + std::to_string(id) + "/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path.string();
}

}  // namespace

bool IsStoppedProgramImage(std::string_view executablePath) {
    constexpr std::string_view kDeleted = " (deleted)";
    // The mark goes first because it would otherwise be part of the file name: "/opt/Zorvik
    // (deleted)" shrinks to /opt/Zorvik, whose name in lower case, zorvik, matches.
    if (executablePath.ends_with(kDeleted)) {
        executablePath.remove_suffix(kDeleted.size());
    }
    const size_t slash = executablePath.rfind('/');
    const std::string name =
        Lower(slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1));
    return std::find(std::begin(kStoppedPrograms), std::end(kStoppedPrograms), name) !=
           std::end(kStoppedPrograms);
}

ProcessSource ProcessSource::System() {
    return {ProcFolderIds, [](pid_t id) -> std::optional<uint32_t> {
                uint32_t session = 0;
                if (!ProcessIdToSessionId(static_cast<uint32_t>(id), &session)) {
                    return std::nullopt;
                }
                return session;
            }};
}

int StopInstances(const ProcessSource& source, std::set<pid_t>& killed) {
    const uint32_t ownSession = CurrentSessionId();
    const std::optional<std::vector<pid_t>> ids = source.listProcesses();
    if (!ids) {
        return -1;
    }
    int count = 0;
    for (pid_t id : *ids) {
        if (id == ::getpid()) {
            continue;
        }
        // The path is read from /proc whatever the source is; a process that cannot be inspected
        // is skipped and not counted.
        const std::optional<std::string> executable = ExecutableOf(id);
        if (!executable || !IsStoppedProgramImage(*executable)) {
            continue;
        }
        const std::optional<uint32_t> session = source.sessionOf(id);
        if (!session) {
            continue;  // gone since the list was read
        }
        // Also counts a copy signalled in an earlier round that is still there, so zero means that
        // this round saw no match.
        ++count;
        if (*session == ownSession) {
            ::kill(id, SIGTERM);
        } else if (killed.insert(id).second) {
            ::kill(id, SIGKILL);
        }
    }
    return count;
}

int StopRunningProgram(const ProcessSource& source, const SleepFunction& sleep) {
    // Signals reach only the user's own processes (and all of them for root); there is no
    // privilege to raise first.
    std::set<pid_t> killed;
    int calls = 0;
    while (true) {
        ++calls;
        // A list that cannot be read gives -1, not 0, and so leads to another try. A result of 5
        // can mean success on the last call or giving up.
        if (StopInstances(source, killed) == 0 || calls == kMaxCalls) {
            return calls;
        }
        if (sleep) {
            sleep(kPause);
        } else {
            std::this_thread::sleep_for(kPause);
        }
    }
}

}  // namespace zorvik
