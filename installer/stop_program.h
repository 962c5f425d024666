// -qz_stop: ends every running copy of the main program (and of the video driver stand-in),
// found through /proc by the file name of the process's executable, ignoring case. A copy in the
// installer's own session is asked to close (SIGTERM, which shuts it down cleanly and saves its
// settings) and is given up to five tries one second apart; a copy in another session is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// The names of the programs that -qz_stop ends.
inline constexpr std::string_view kStoppedPrograms[] = {"zorvik", "velmorad"};

// True when the executable's file name is one of kStoppedPrograms, ignoring case. A path that
// the kernel marks " (deleted)" (the program was replaced while running) still counts.
bool IsStoppedProgramImage(std::string_view executablePath);

// Where StopInstances looks. The system's: every process id of /proc and its session.
struct ProcessSource {
    // The process ids to look at; none when the process list cannot be read.
    std::function<std::optional<std::vector<pid_t>>()> listProcesses;
    std::function<std::optional<uint32_t>(pid_t)> sessionOf;
    static ProcessSource System();
};

// One round: every matching process of the installer's session gets SIGTERM, every one of
// another session is killed once (`killed` remembers them for the run). Returns the number of
// matching processes, or -1 when the process list cannot be read (counted as still running).
int StopInstances(const ProcessSource& source, std::set<pid_t>& killed);

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// Calls StopInstances until it finds no copy, at most five times, sleeping one second between
// calls. Returns the number of calls made.
int StopRunningProgram(const ProcessSource& source = ProcessSource::System(),
                       const SleepFunction& sleep = {});

}  // namespace zorvik
