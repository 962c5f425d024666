// One zorvik-render run: reads the Y4M input, makes each picture a payload of the asked layout,
// runs it through a CFrameProcessor on a clock that advances one frame time per frame, and writes
// every produced payload.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

#include "tools/zorvik_render/render_extension.h"
#include "tools/zorvik_render/render_options.h"

namespace zorvik {

// A failure of the run (bad input file, unsupported size, write error): what() says what.
class CRenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The face tracker's clock at the first frame.
inline constexpr uint32_t kRenderClockStartMs = 1000000;

struct RenderReport {
    uint64_t frames = 0;
};

// Progress: called after each frame with the number of frames done and the total when known
// (0 otherwise).
using RenderProgress = std::function<void(uint64_t done, uint64_t total)>;

// Throws CRenderError; the output file is only created when the run succeeds.
RenderReport RunRender(const RenderOptions& options, std::span<IRenderExtension* const> extensions,
                       const RenderProgress& progress);

}  // namespace zorvik
