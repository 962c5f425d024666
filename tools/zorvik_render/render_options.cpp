/*
 * Turns the command line into a RenderOptions in one pass, then checks that the required options
 * came and derives the output kind from the output name. Each name is looked up first in the
 * effect table, then among the built-in options, then with the extensions. An option's value is
 * taken through a shared function that also moves the loop on, so names and values stay in step.
 * The first mistake ends the parse with a CRenderUsageError.
 */
#include "tools/zorvik_render/render_options.h"

#include <charconv>
#include <functional>
#include <string_view>

namespace zorvik {

namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Accepts decimal digits alone. from_chars takes no leading space or sign for an unsigned type, a
// number beyond 64 bits sets ec, and the ptr test refuses a tail: "12x" parses as 12 but stops at
// the x.
uint64_t ParseNumber(std::string_view option, const std::string& value) {
    uint64_t number = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, number);
    if (value.empty() || ec != std::errc() || ptr != end) {
        throw CRenderUsageError(std::string(option) + " needs a whole number, not '" + value + "'");
    }
    return number;
}

uint32_t ParseChoice(std::string_view option, const std::string& value, uint32_t highest) {
    const uint64_t number = ParseNumber(option, value);
    // The range is tested on the 64-bit number, before the cast. With a highest of 1, 4294967297
    // would otherwise narrow to 1 and be accepted.
    if (number > highest) {
        throw CRenderUsageError(std::string(option) + " takes 0 to " + std::to_string(highest) +
                                ", not " + value);
    }
    return static_cast<uint32_t>(number);
}

}  // namespace

void RenderOptions::ApplyTo(FilterSwitches& switches) const {
    effects.ApplyTo(switches);
    switches.zoomLevel = zoom;
}

RenderOptions ParseRenderOptions(std::span<const char* const> args,
                                 std::span<IRenderExtension* const> extensions) {
    RenderOptions o;
    bool haveLayout = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A null entry becomes an empty name, because a string_view must not be built from a null
        // pointer.
        const std::string_view name = args[i] ? args[i] : "";
        // Holds i by reference, so taking a value also makes the loop skip it, for extension
        // options too. The value is not inspected: "--in --help" sets the input path to "--help"
        // and does not ask for help.
        const std::function<std::string()> next = [&]() -> std::string {
            if (i + 1 >= args.size() || !args[i + 1]) {
                throw CRenderUsageError(std::string(name) + " needs a value");
            }
            return args[++i];
        };
        if (const EffectDescriptor* effect = FindEffectByRenderOption(name)) {
            o.effects.Set(effect->id, true);
        } else if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--in") {
            o.inPath = next();
        } else if (name == "--out") {
            o.outPath = next();
        } else if (name == "--layout") {
            o.layout = ParseChoice(name, next(), 1);
            haveLayout = true;
        } else if (name == "--frames") {
            o.frames = ParseNumber(name, next());
            // Zero is refused here, so a set limit is at least 1 and "no limit" is expressed only
            // by the empty optional.
            if (*o.frames == 0) {
                throw CRenderUsageError("--frames needs at least 1");
            }
        } else if (name == "--zoom") {
            o.zoom = ParseChoice(name, next(), 2);
        } else {
            bool taken = false;
            // The first extension to accept the name ends the search, so the order of the list
            // decides between two that know the same option.
            for (IRenderExtension* extension : extensions) {
                if (extension->ParseOption(name, next)) {
                    taken = true;
                    break;
                }
            }
            if (!taken) {
                throw CRenderUsageError("unknown option '" + std::string(name) + "'");
            }
        }
    }
    // Help skips the checks for required options, so "--help" works alone. It is tested after the
    // loop, so an unknown option or a bad value elsewhere on the line still throws.
    if (o.help) {
        return o;
    }
    if (o.inPath.empty()) {
        throw CRenderUsageError("--in FILE.y4m is required");
    }
    if (!haveLayout) {
        throw CRenderUsageError("--layout 0|1 is required");
    }
    if (o.outPath.empty()) {
        throw CRenderUsageError("--out FILE.raw|FILE.y4m is required");
    }
    // The comparison is case-sensitive: "a.raw" is accepted and "a.RAW" is refused.
    if (EndsWith(o.outPath, ".raw")) {
        o.outputKind = OutputKind::kRaw;
    } else if (EndsWith(o.outPath, ".y4m") || o.outPath == "-") {
        o.outputKind = OutputKind::kY4m;
    } else {
        throw CRenderUsageError(
            "--out must name a .raw or a .y4m file (or - for Y4M on the "
            "standard output), not '" +
            o.outPath + "'");
    }
    return o;
}

std::string RenderUsage(std::span<IRenderExtension* const> extensions) {
    // Names the option of every effect of the table (a test holds the two together).
    std::string usage =
        "usage: zorvik-render --in FILE.y4m --layout 0|1 --out FILE.raw|FILE.y4m [--frames N]\n"
        "                     [--solarize] [--inverse] [--edge] [--noise] [--face-tracking]\n"
        "                     [--show-face] [--zoom 0|1|2] [--debug1] [--debug2] [--debug3]\n"
        "Runs every frame of a 4:2:0 Y4M file through the frame pipeline and writes each\n"
        "produced payload: .raw appends the payloads as they are, .y4m converts them back.\n"
        "--out - writes the Y4M video to the standard output (for a player or an encoder);\n"
        "a device or a fifo is written as it is, a file is replaced only once it is complete.\n"
        "  --layout 0   24-bit BGR bottom-up payloads (made with the integer BT.601 conversion)\n"
        "  --layout 1   planar 4:2:0 payloads (the file's pictures as they are)\n"
        "  --frames N   stop after N frames\n"
        "The face tracker's clock starts at 1000000 ms and advances by one frame time of the\n"
        "file's rate per frame.\n";
    for (IRenderExtension* extension : extensions) {
        usage += extension->Usage();
    }
    return usage;
}

}  // namespace zorvik
