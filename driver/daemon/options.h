// velmorad's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::velmora {

inline constexpr char kDefaultPipeWireName[] = "Zorvik camera";

struct DaemonOptions {
    std::string source;  // "camera", "camera:/dev/videoN", "pattern", "y4m:FILE", "image:FILE";
                         // empty: a real camera if there is one, else the pattern
    uint32_t layout = 0;
    uint32_t width = 640;
    uint32_t height = 480;
    bool sizeGiven = false;
    double framesPerSecond = 0;        // 0: the source's own rate
    std::vector<std::string> records;  // "raw:FILE" or "y4m:FILE"
    std::vector<std::string> loopbacks;
    std::optional<std::string> pipewireName;  // --pipewire[=NAME]: the PipeWire camera's name
    uint64_t frames = 0;                      // 0: no limit
    bool framesGiven = false;
    std::string socketPath;
    uint32_t waitTimeoutMs = 3000;
    uint32_t frameTimeoutMs = 500;
    bool help = false;
};

// Parses the arguments; on a bad one returns nothing and sets `*error`.
std::optional<DaemonOptions> ParseDaemonOptions(int argc, char** argv, std::string* error);

const char* DaemonUsage();

}  // namespace zorvik::velmora
