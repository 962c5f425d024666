// Flash movies as a user renders them: zorvik-render --script with the real engine, interpreter
// and Ruffle in web pages served by the tool's user-interface thread. The Flash component is
// found as the program finds it (the staged application folder through the machine registry).
// The script writes what each basic_anim call gave to a results file; the frames are compared
// with what the test movie must show over the same frames rendered without a script.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <fstream>
#include <vector>

#include "frame/y4m.h"
#include "tests/anims/render_run.h"

namespace zorvik {

namespace {

// The frame that calls show() and the frames after it; the script waits 0.25 s in each frame, so
// the movie has seconds to present what it was told before the frames that are checked.
constexpr int kCallFrame = 16;
constexpr int kFrames = 32;

// The script: loads the test movie in its first frame (a frame size is known then) and waits
// until its callbacks answer (at most WAIT_SECONDS), draws it in every frame, calls show() in
// kCallFrame and notes the outcome of every call, the error rows among them.
constexpr const char* kScript = R"(import time
import basic_anim

MOVIE = %1
RESULTS = %2
CALL_FRAME = %3
WAIT_SECONDS = %4


def request(name, arguments="<arguments/>"):
    return '<invoke name="%s" returntype="xml">%s</invoke>' % (name, arguments)


def outcome(call):
    try:
        return "returned %r" % (call(),)
    except OSError as error:
        return "OSError: %s" % error


class Stranger:
    pass


class Animation:
    def __init__(self):
        self.frame = 0

    def note(self, name, call):
        with open(RESULTS, "a") as results:
            results.write("%s: %s\n" % (name, outcome(call)))

    def draw(self):
        if self.frame == 0:
            self.note("load", lambda: basic_anim.loadFlash(MOVIE, self))
            self.note("load again", lambda: basic_anim.loadFlash("/no/such.swf", self))
            deadline = time.monotonic() + WAIT_SECONDS
            while time.monotonic() < deadline:
                try:
                    basic_anim.callFlashFunction(MOVIE, self, request("count"))
                    break
                except OSError:
                    time.sleep(0.1)
            stranger = Stranger()
            self.note("unload unknown", lambda: basic_anim.unloadFlash(MOVIE, stranger))
            self.note("call unknown",
                      lambda: basic_anim.callFlashFunction(MOVIE, stranger, request("show")))
            self.note("draw unknown",
                      lambda: basic_anim.drawFlashAnimItem(MOVIE, 100, 0, 1, None, stranger))
        if self.frame == CALL_FRAME:
            self.note("show", lambda: basic_anim.callFlashFunction(
                MOVIE, self, request("show", "<arguments><string>hi</string></arguments>")))
            self.note("quiet", lambda: basic_anim.callFlashFunction(MOVIE, self, request("quiet")))
            self.note("nosuch", lambda: basic_anim.callFlashFunction(MOVIE, self, request("nosuch")))
        basic_anim.drawFlashAnimItem(MOVIE, 100, 0, 1, None, self)
        time.sleep(0.25)
        self.frame += 1
        return True
)";

// Flat grey frames of the given size.
void WriteGreyScene(const std::string& path, QSize size) {
    Y4mInfo info;
    info.width = static_cast<uint32_t>(size.width());
    info.height = static_cast<uint32_t>(size.height());
    CY4mWriter writer(path, info);
    std::vector<uint8_t> picture(info.FrameBytes(), 128);
    std::fill_n(picture.begin(), size.width() * size.height(), uint8_t{110});
    for (int f = 0; f < kFrames; ++f) {
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The movie's red at alpha 128 over `under`: 128 + round(under * 127 / 255) for red, the rest
// round(under * 127 / 255).
Rgb RedOver(Rgb under) {
    auto keep = [](int c) { return (c * 127 + 127) / 255; };
    return {128 + keep(under.r), keep(under.g), keep(under.b)};
}

class FlashRender : public testing::Test {
protected:
    // Renders frames of `size` plain and with the script, which waits at most `waitSeconds` for
    // the movie.
    void RenderBoth(QSize size, int waitSeconds) {
        scene = run.Path("scene.y4m");
        WriteGreyScene(scene, size);
        plain = run.Render(scene, {}, size);
        ASSERT_EQ(plain.Count(), size_t{kFrames});
        const std::string script = run.Path("flash_probe.py");
        results = run.Path("results.txt");
        QFile::remove(QString::fromStdString(results));
        std::ofstream(script) << QString(kScript)
                                     .arg(Quote(std::string(ZORVIK_FLASH_TEST_MOVIES) +
                                                "/signal.swf"),
                                          Quote(results))
                                     .arg(kCallFrame)
                                     .arg(waitSeconds)
                                     .toStdString();
        frames = run.Render(scene, {"--script", QString::fromStdString(script)}, size);
        ASSERT_EQ(frames.Count(), size_t{kFrames});
    }
    static QString Quote(const std::string& text) {
        return "'" + QString::fromStdString(text) + "'";
    }

    RenderRun run;
    std::string scene, results;
    RenderedFrames plain, frames;
};

// The test movie is 160 x 120, exactly fitted to the frame: the red half covers the left half,
// the flag the right top quarter, the runner the bottom right quarter.
struct SizeCase {
    QSize size;
};

class FlashRenderSizes : public FlashRender, public testing::WithParamInterface<SizeCase> {};

TEST_P(FlashRenderSizes, TheMovieLandsOverTheFrameAnswersAndShowsWhatItIsTold) {
    run.SetEnvironment("ZORVIK_MACHINE_REGISTRY",
                       QString::fromStdString(RenderRun::Stage() + "/registry.ini"));
    const QSize size = GetParam().size;
    RenderBoth(size, 90);
    const int w = size.width(), h = size.height();

    EXPECT_EQ(Lines(results),
              (std::vector<std::string>{
                  "load: returned None",
                  "load again: returned None",
                  "unload unknown: OSError: Flash to be released has not been found in map.",
                  "call unknown: OSError: Flash to be called has not been found in map.",
                  "draw unknown: OSError: ERROR CMovique::draw_flashAnimItem() Flash to draw was "
                  "not found.",
                  "show: returned '<string>shown hi</string>'",
                  "quiet: OSError: Error while calling function in Flash.",
                  "nosuch: OSError: Error while calling function in Flash.",
              }))
        << run.Errors();

    // Before show(): red at half alpha over the left half, the rest of the top untouched.
    const size_t before = kCallFrame - 1, last = kFrames - 1;
    for (const auto& [x, y] : {std::pair{w / 4, h / 2}, {2, 2}, {w / 2 - 3, h - 3}}) {
        EXPECT_EQ(frames.At(before, x, y), RedOver(plain.At(before, x, y))) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{3 * w / 4, h / 4}, {w / 2 + 3, 2}, {w - 3, h / 2 - 3}}) {
        EXPECT_EQ(frames.At(before, x, y), plain.At(before, x, y)) << x << "," << y;
    }
    // After it: the opaque green flag over the right top quarter; the red half as before.
    for (const auto& [x, y] : {std::pair{3 * w / 4, h / 4}, {w / 2 + 3, 2}, {w - 3, h / 2 - 3}}) {
        EXPECT_EQ(frames.At(last, x, y), (Rgb{0, 255, 0})) << x << "," << y;
    }
    EXPECT_EQ(frames.At(last, w / 4, h / 2), RedOver(plain.At(last, w / 4, h / 2)));
    EXPECT_EQ(run.Errors().find("Flash Player"), std::string::npos) << run.Errors();
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, FlashRenderSizes,
                         testing::Values(SizeCase{{320, 240}}, SizeCase{{176, 144}}),
                         [](const testing::TestParamInfo<SizeCase>& param) {
                             return std::to_string(param.param.size.width()) + "x" +
                                    std::to_string(param.param.size.height());
                         });

TEST_F(FlashRender, WithoutTheComponentTheInstallationIsAskedForOnceAndNothingIsDrawn) {
    // No component in the user's folder, and no application folder.
    run.SetEnvironment("ZORVIK_MACHINE_REGISTRY",
                       QString::fromStdString(run.Path("no_registry.ini")));
    RenderBoth({320, 240}, 0);
    const std::vector<std::string> lines = Lines(results);
    ASSERT_GE(lines.size(), 2u) << run.Errors();
    EXPECT_EQ(lines[0], "load: returned None");
    EXPECT_EQ(lines[1], "load again: returned None");
    EXPECT_EQ(lines.at(5), "show: OSError: Error while calling function in Flash.");
    const std::string missing = "a script asked for the Flash Player, which is not here";
    const size_t first = run.Errors().find(missing);
    EXPECT_NE(first, std::string::npos) << run.Errors();
    EXPECT_EQ(run.Errors().find(missing, first + 1), std::string::npos) << "asked once";
    for (size_t frame : {size_t{0}, size_t{kCallFrame}, size_t{kFrames - 1}}) {
        EXPECT_EQ(frames.LargestDifference(plain, frame, {0, 0, 320, 240}), 0) << frame;
    }
}

}  // namespace

}  // namespace zorvik
