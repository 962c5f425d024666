// zorvik-render: runs the frame pipeline over a 4:2:0 Y4M file offline. Exit status 0 on success,
// 1 when the run fails (unreadable or malformed input, unsupported size, write error), 2 for a bad
// command line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "common/output_file.h"
#include "tools/zorvik_render/render_extension.h"
#include "tools/zorvik_render/render_options.h"
#include "tools/zorvik_render/render_session.h"
#include "tools/zorvik_render/script_extension.h"
#include "tools/zorvik_render/ui_thread_run.h"

namespace zorvik {

namespace {

// Progress on standard error: a line every 100 frames (rewritten in place on a terminal).
void ShowProgress(uint64_t done, uint64_t total) {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (done % 100 != 0 && !(terminal && total && done == total)) {
        return;
    }
    if (total) {
        std::fprintf(stderr, "zorvik-render: frame %llu of %llu%s", (unsigned long long)done,
                     (unsigned long long)total, terminal ? "\r" : "\n");
    } else {
        std::fprintf(stderr, "zorvik-render: frame %llu%s", (unsigned long long)done,
                     terminal ? "\r" : "\n");
    }
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    // Parts that extend the tool (their options, their start and finish) are added here.
    std::vector<std::unique_ptr<IRenderExtension>> owned;
    owned.push_back(std::make_unique<CScriptRenderExtension>());
    std::vector<IRenderExtension*> extensions;
    for (const auto& extension : owned) {
        extensions.push_back(extension.get());
    }

    RenderOptions options;
    try {
        options = ParseRenderOptions(std::span<const char* const>(argv + 1, argc - 1), extensions);
    } catch (const CRenderUsageError& error) {
        std::fprintf(stderr, "zorvik-render: %s\n%s", error.what(),
                     RenderUsage(extensions).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(RenderUsage(extensions).c_str(), stdout);
        return 0;
    }
    if (options.outPath == "-" && !COutputFile::ReserveStandardOutput()) {
        std::fprintf(stderr, "zorvik-render: cannot keep the standard output for the video\n");
        return 1;
    }
    try {
        auto render = [&] { return RunRender(options, extensions, ShowProgress); };
        const bool userInterface =
            std::ranges::any_of(extensions, &IRenderExtension::UsesUserInterfaceThread);
        const RenderReport report = userInterface ? RunWithUserInterfaceThread(render) : render();
        if (::isatty(STDERR_FILENO) == 1) {
            std::fputc('\n', stderr);
        }
        std::fprintf(stderr, "zorvik-render: wrote %llu frames to %s\n",
                     (unsigned long long)report.frames,
                     options.outPath == "-" ? "the standard output" : options.outPath.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zorvik-render: %s\n", error.what());
        return 1;
    }
    return 0;
}
