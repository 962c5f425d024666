// Runs of zorvik-render, the staged program, for the tests: the run itself, a small clip to run
// it over, and what it must write, computed in this process with the same frame processor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/filters/test_support.h"
#include "zorvik/pipeline/filter_switches.h"

namespace zorvik {

inline constexpr uint32_t kClockStartMs = 1000000;  // the tool's documented start of its clock

struct ToolRun {
    int exitCode = -1;
    std::string errors;
};

// Runs the staged zorvik-render with `args`; its standard error lands in `dir`.
ToolRun RunRenderTool(const TempDir& dir, const std::vector<std::string>& args);

// A 160x120 clip at 30000/1001 frames a second in `dir`: a grey scene with a bright square that
// walks in from the left. Returns its path.
std::string WriteClip(const TempDir& dir, uint32_t frames);

// What the tool writes for `clip` (of a frame size of the pipeline) in `layout` (.y4m output when
// `y4m`, else .raw) over at most `maxFrames` frames with the switches that `set` turns on.
std::string ExpectedRender(const std::string& clip, uint32_t layout, bool y4m, uint32_t maxFrames,
                           const std::function<void(FilterSwitches&)>& set, const TempDir& dir);

}  // namespace zorvik
