// The command line of zorvik-render.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "tools/zorvik_render/render_extension.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/pipeline/filter_switches.h"

namespace zorvik {

// A bad command line: what() says what is wrong; the caller prints the usage with it.
class CRenderUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class OutputKind { kRaw, kY4m };

struct RenderOptions {
    std::string inPath;
    uint32_t layout = 0;
    std::string outPath;
    OutputKind outputKind = OutputKind::kRaw;
    std::optional<uint64_t> frames;  // at most this many frames (all when empty)
    CEffectSwitches effects;         // each effect's option (effects.h) turns its switch on
    uint32_t zoom = 0;
    bool help = false;

    // The filter switches these options ask for.
    void ApplyTo(FilterSwitches& switches) const;
};

// Parses argv[1..]; options the built-in set does not know are offered to the extensions in
// order. Throws CRenderUsageError.
RenderOptions ParseRenderOptions(std::span<const char* const> args,
                                 std::span<IRenderExtension* const> extensions);

std::string RenderUsage(std::span<IRenderExtension* const> extensions);

}  // namespace zorvik
