/*
 * Starts the staged renderer as a child process and separately computes, inside the test process,
 * the bytes it should have written. WriteClip makes the input; a test hands its path both to the
 * tool, through RunRenderTool, and to ExpectedRender, and compares the results. The layout,
 * switches and frame limit have to be given to both sides alike. Scratch files go into the
 * caller's TempDir under fixed names, so a later call with the same folder replaces the earlier
 * file.
 */
#include "tests/filters/render_tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "frame/layout_convert.h"
#include "frame/pixel.h"
#include "frame/y4m.h"
#include "zorvik/pipeline/frame_processor.h"
#include "zorvik/pipeline/tracker/tick_source.h"

namespace zorvik {

// The exit code is -1 when a signal ended the child and 127 when execv could not start the
// program.
ToolRun RunRenderTool(const TempDir& dir, const std::vector<std::string>& args) {
    const char* stage = std::getenv("ZORVIK_STAGE_DIR");
    const std::string program = std::string(stage ? stage : "") + "/zorvik-render";
    const std::string errorsPath = dir.File("stderr.txt");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    // The array holds pointers into `program` and `args`, not copies, so both must stay unchanged
    // until execv has run.
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(errors, STDERR_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(errorsPath)};
}

std::string WriteClip(const TempDir& dir, uint32_t frames) {
    Y4mInfo info;
    info.width = 160;
    info.height = 120;
    info.rateNumerator = 30000;
    info.rateDenominator = 1001;
    info.colourSpace = "420jpeg";
    const std::string path = dir.File("clip.y4m");
    CY4mWriter writer(path, info);
    const FrameFormat format = FormatOf(160, 120, kLayoutPlanar420);
    for (uint32_t f = 0; f < frames; ++f) {
        auto picture = SyntheticFrame(format, 0);
        // The square moves 6 pixels a frame: frame 0 covers columns 0 to 39, frame 20 covers 120
        // to 159. From frame 21 on the clamp keeps the writes inside the picture.
        for (uint32_t y = 20; y < 70; ++y) {
            for (uint32_t x = 0; x < 40; ++x) {
                StorePixel(FrameView{picture.data(), format}, 0xF0E0D0, std::min(x + f * 6, 159u),
                           y);
            }
        }
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
    return path;
}

std::string ExpectedRender(const std::string& clip, uint32_t layout, bool y4m, uint32_t maxFrames,
                           const std::function<void(FilterSwitches&)>& set, const TempDir& dir) {
    CY4mReader reader(clip);
    const Y4mInfo info = reader.Info();
    const FrameFormat format = FormatOf(info.width, info.height, layout);
    auto switches = MakeRef<FilterSwitches>();
    set(*switches);
    auto clock = std::make_shared<CManualTickSource>(kClockStartMs);
    CFrameProcessor processor(switches, NoFrameEngine(), clock);
    std::vector<uint8_t> picture(info.FrameBytes()), in(format.length), out(format.length);
    std::string raw;
    const std::string y4mPath = dir.File("expected.y4m");
    CY4mWriter writer(y4mPath, info);
    for (uint32_t n = 0; n < maxFrames && reader.ReadFrame(picture.data()); ++n) {
        if (layout == kLayoutBgrBottomUp) {
            // BGR takes three bytes a pixel and planar 4:2:0 one and a half, so half the BGR
            // length is the size of the planar picture.
            Planar420ToBgrBottomUp(picture.data(), format.length / 2, info.width, info.height,
                                   in.data());
        } else {
            in = picture;
        }
        // Set before ProcessFrame, so that the frame is processed at its own time in the clip and
        // not at the time this loop happens to run.
        clock->SetMs(kClockStartMs + static_cast<uint32_t>(info.FrameStartMs(n)));
        processor.ProcessFrame(0, out.data(), in.data(), format.length, 0);
        raw.append(reinterpret_cast<const char*>(out.data()), out.size());
        if (layout == kLayoutBgrBottomUp) {
            BgrBottomUpToPlanar420(out.data(), info.width, info.height, picture.data());
            writer.WriteFrame(picture.data());
        } else {
            writer.WriteFrame(out.data());
        }
    }
    // The writer shows its file under the final name only after Commit, so this has to come before
    // the read below.
    writer.Commit();
    return y4m ? ReadFileBytes(y4mPath) : raw;
}

}  // namespace zorvik
