// What this process and the processes it started (the web engine's) use together, from /proc.
#pragma once

#include <cstdint>
#include <map>

namespace zorvik {

struct ProcessTreeUse {
    int processes = 0;
    // Proportional set size: pages shared between processes are split among them.
    int64_t pssKb = 0;
    // User and system CPU time of each live process of the tree, by process id.
    std::map<int, double> cpuSeconds;
};

ProcessTreeUse MeasureProcessTree();

// The CPU time the processes alive at `later` used since `earlier` (those started meanwhile
// count from zero; those that ended meanwhile are not counted).
double CpuSecondsBetween(const ProcessTreeUse& earlier, const ProcessTreeUse& later);

}  // namespace zorvik
