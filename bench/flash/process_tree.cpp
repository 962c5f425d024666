/*
 * Scans /proc once for the parent and CPU time of each process it can read, then grows a set from
 * the calling process down through its descendants. Memory is read afterwards, process by process,
 * so a snapshot does not show one single instant. CPU use over a span takes two snapshots, the
 * earlier passed first.
 */
#include "process_tree.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace zorvik {

namespace {

struct ProcessStat {
    int parent = 0;
    double cpuSeconds = 0;
};

// Fields of /proc/PID/stat after the command name, which may hold spaces and parentheses.
bool ReadStat(int pid, ProcessStat& stat) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return false;
    }
    // The last parenthesis ends the name, even for a name such as "a) b".
    const size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string state;
    long long ignored = 0, user = 0, system = 0;
    fields >> state >> stat.parent;
    // Skips fields 5 to 13 to reach user and system time, which are in clock ticks: 250 ticks at
    // 100 a second give 2.5 s.
    for (int field = 5; field <= 13; ++field) {
        fields >> ignored;
    }
    fields >> user >> system;
    stat.cpuSeconds =
        static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<bool>(fields);
}

int64_t ReadPssKb(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(file, line)) {
        // The colon keeps longer keys such as Pss_Anon from matching.
        if (line.rfind("Pss:", 0) == 0) {
            return std::stoll(line.substr(4));
        }
    }
    return 0;
}

}  // namespace

ProcessTreeUse MeasureProcessTree() {
    std::map<int, ProcessStat> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        ProcessStat stat;
        if (ReadStat(std::stoi(name), stat)) {
            all.emplace(std::stoi(name), stat);
        }
    }
    std::set<int> tree{getpid()};
    // Repeats until a pass adds nothing, since a child can have a lower id than its parent: if 90
    // is this process's child and 50 is 90's, the first pass adds 90 and the second 50.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, stat] : all) {
            if (!tree.count(pid) && tree.count(stat.parent)) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    ProcessTreeUse use;
    for (int pid : tree) {
        const auto found = all.find(pid);
        if (found == all.end()) {
            continue;
        }
        ++use.processes;
        use.pssKb += ReadPssKb(pid);
        use.cpuSeconds[pid] = found->second.cpuSeconds;
    }
    return use;
}

double CpuSecondsBetween(const ProcessTreeUse& earlier, const ProcessTreeUse& later) {
    double seconds = 0;
    for (const auto& [pid, used] : later.cpuSeconds) {
        const auto before = earlier.cpuSeconds.find(pid);
        seconds += used - (before == earlier.cpuSeconds.end() ? 0 : before->second);
    }
    return seconds;
}

}  // namespace zorvik
