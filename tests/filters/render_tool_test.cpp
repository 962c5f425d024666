// zorvik-render, the staged program, over small generated Y4M files: its output byte for byte, and
// its answers to bad command lines and bad files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame/layout_convert.h"
#include "frame/pixel.h"
#include "frame/y4m.h"
#include "tests/filters/render_tool_run.h"
#include "tests/filters/test_support.h"
#include "zorvik/pipeline/frame_processor.h"

namespace zorvik {

namespace {

// Each case pairs command-line options with the lambda that sets the same switches for
// ExpectedRender; change one and the other has to follow. The cases cover both layouts and both
// output kinds.
TEST(RenderTool, WritesEveryProducedPayloadByteForByte) {
    TempDir dir;
    const std::string clip = WriteClip(dir, 12);
    struct Case {
        uint32_t layout;
        const char* out;
        std::vector<std::string> options;
        // Frames expected in the output: all 12 of the clip, or 5 where --frames cuts it short. It
        // is also the limit for ExpectedRender and the number looked for in the tool's message.
        uint32_t frames;
        void (*set)(FilterSwitches&);
    };
    const Case cases[] = {
        {1, "plain.raw", {}, 12, [](FilterSwitches&) {}},
        {0,
         "all.raw",
         {"--solarize", "--inverse", "--edge", "--noise", "--face-tracking", "--zoom", "1"},
         12,
         [](FilterSwitches& s) {
             s.solarize = s.inverse = s.edgeDetection = s.noiseFilter = s.faceTracking = true;
             s.zoomLevel = 1;
         }},
        {1,
         "face.y4m",
         {"--face-tracking", "--show-face", "--debug1", "--debug2", "--debug3", "--zoom", "2"},
         12,
         [](FilterSwitches& s) {
             s.faceTracking = s.showFaceLocation = s.debugSwitch1 = s.debugSwitch2 = true;
             s.debugSwitch3 = true;
             s.zoomLevel = 2;
         }},
        {0,
         "noise.y4m",
         {"--noise", "--frames", "5"},
         5,
         [](FilterSwitches& s) { s.noiseFilter = true; }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--in",  clip,           "--layout", std::to_string(c.layout),
                                      "--out", dir.File(c.out)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunRenderTool(dir, args);
        ASSERT_EQ(run.exitCode, 0) << c.out << ": " << run.errors;
        const bool y4m = std::string(c.out).ends_with(".y4m");
        // ExpectedRender leaves its own expected.y4m in the same folder, so no case may use that
        // name for its output.
        const std::string expected = ExpectedRender(clip, c.layout, y4m, c.frames, c.set, dir);
        const std::string written = ReadFileBytes(dir.File(c.out));
        EXPECT_EQ(written.size(), expected.size()) << c.out;
        // Compared as a bool, so that a mismatch does not print whole renders into the log; the
        // size check above still tells a short output from a wrong one.
        EXPECT_TRUE(written == expected) << c.out << " differs";
        EXPECT_NE(run.errors.find("wrote " + std::to_string(c.frames) + " frames"),
                  std::string::npos)
            << run.errors;
    }
}

// The same render to a regular file, to a fifo that another process reads, to the standard output
// through a pipe, and to a device (a link to /dev/null): the fifo and the pipe carry the file's
// bytes exactly, and neither the fifo nor the device is replaced by a file.
TEST(RenderTool, WritesToAFifoTheStandardOutputAndADeviceAsTheyAre) {
    TempDir dir;
    const std::string clip = WriteClip(dir, 6);
    const char* stage = std::getenv("ZORVIK_STAGE_DIR");
    // Has to stop the test here: building a std::string from a null pointer is undefined.
    ASSERT_NE(stage, nullptr);
    const std::string render = std::string(stage) + "/zorvik-render --in '" + clip +
                               "' --layout 0 --inverse --noise --out ";
    const std::string regular = dir.File("regular.y4m"), fifo = dir.File("fifo.y4m");
    const std::string device = dir.File("null.raw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link carries a .raw name because the tool takes its output format from the ending and
    // refuses others.
    std::filesystem::create_symlink("/dev/null", device);
    // The fifo's reader starts first, in the background, since opening a fifo for writing blocks
    // until somebody reads it. The final wait lets that cat finish, so from-fifo is complete
    // before it is compared. The && chain stops at the first command that fails.
    const std::string script = "cat '" + fifo + "' > '" + dir.File("from-fifo") + "' & " + render +
                               "'" + regular + "' && " + render + "'" + fifo + "' && " + render +
                               "- | cat > '" + dir.File("from-pipe") + "' && " + render + "'" +
                               device + "' && wait";
    // The script stands in double quotes for sh -c, which is why the paths inside it use single
    // quotes. If a fifo is never opened or drained, timeout ends the run after 120 seconds with a
    // non-zero status instead of hanging the test.
    ASSERT_EQ(std::system(("timeout 120 sh -c \"" + script + "\" 2>/dev/null").c_str()), 0);
    const std::string expected = ReadFileBytes(regular);
    // Without this, three empty outputs would compare as equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFileBytes(dir.File("from-fifo")) == expected);
    EXPECT_TRUE(ReadFileBytes(dir.File("from-pipe")) == expected);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    // status follows the link, so this looks at /dev/null itself; the next check makes sure that
    // the link is still a link.
    EXPECT_EQ(std::filesystem::status(device).type(), std::filesystem::file_type::character);
    EXPECT_TRUE(std::filesystem::is_symlink(device));
    // The six entries are clip.y4m, regular.y4m, fifo.y4m, null.raw, from-fifo and from-pipe. A
    // file added to this test changes the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 6)
        << "no temporary file is left";
}

// Exit code 2 stands for a command line the tool rejects, 1 for a file it cannot read or create.
// Each case also looks for a part of the message, so a refusal for a different reason fails the
// test.
TEST(RenderTool, BadCommandLinesAndFilesAreRefusedWithAMessage) {
    TempDir dir;
    const std::string clip = WriteClip(dir, 2);
    WriteFileBytes(dir.File("text.y4m"), "hello\n");
    // A well-formed file: 100 x 100 pixels at 4:2:0 take 10000 + 2 * 2500 = 15000 bytes. Only its
    // size is a reason to refuse it.
    WriteFileBytes(dir.File("square.y4m"),
                   "YUV4MPEG2 W100 H100 F25:1\nFRAME\n" + std::string(15000, 'x'));
    std::string truncated = ReadFileBytes(clip);
    // Cuts into the second of the two frames: frame 0 stays whole and frame 1 has 28700 of its
    // 28800 bytes, hence "frame 1 is truncated" below.
    truncated.resize(truncated.size() - 100);
    WriteFileBytes(dir.File("short.y4m"), truncated);
    const std::string out = dir.File("out.raw");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--layout", "0", "--out", out}, 2, "--in FILE.y4m is required"},
        {{"--in", clip, "--out", out}, 2, "--layout 0|1 is required"},
        {{"--in", clip, "--layout", "0"}, 2, "--out FILE.raw|FILE.y4m is required"},
        {{"--in", clip, "--layout", "0", "--out", dir.File("out.png")}, 2, "a .raw or a .y4m file"},
        {{"--in", clip, "--layout", "3", "--out", out}, 2, "--layout takes 0 to 1, not 3"},
        {{"--in", clip, "--layout", "1", "--out", out, "--zoom", "x"}, 2, "whole number"},
        {{"--in", clip, "--layout", "1", "--out", out, "--frames", "0"}, 2, "at least 1"},
        {{"--in", clip, "--layout", "1", "--out", out, "--frames"}, 2, "--frames needs a value"},
        {{"--in", clip, "--layout", "1", "--out", out, "--mirror"}, 2, "unknown option '--mirror'"},
        {{"--in", dir.File("missing.y4m"), "--layout", "1", "--out", out}, 1, "cannot open"},
        {{"--in", dir.File("text.y4m"), "--layout", "1", "--out", out}, 1, "not a Y4M file"},
        {{"--in", dir.File("square.y4m"), "--layout", "0", "--out", out},
         1,
         "100x100 is not a frame size"},
        {{"--in", dir.File("short.y4m"), "--layout", "0", "--out", out}, 1, "frame 1 is truncated"},
        {{"--in", clip, "--layout", "1", "--out", dir.File("no/such/dir/out.raw")},
         1,
         "cannot create"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunRenderTool(dir, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // Most cases name this same output, so it must be absent after each one. For short.y4m
        // this means that a render failing after a good first frame leaves nothing under the final
        // name.
        EXPECT_FALSE(std::filesystem::exists(out)) << "output left behind: " << c.message;
    }
    EXPECT_EQ(RunRenderTool(dir, {"--help"}).exitCode, 0);
}

}  // namespace

}  // namespace zorvik
