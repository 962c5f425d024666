// The four basic_anim Flash functions through the real interpreter with real players: the script
// runs on an engine thread of its own, as in the program, while the test's main thread is the
// user-interface thread that serves the UI tasks and the web pages' events. Also the two bundled
// Flash animations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMetaObject>
#include <atomic>
#include <thread>

#include "common/ui_task.h"
#include "tests/flash/flash_test_support.h"
#include "tests/script/script_test_support.h"
#include "zorvik/flash/ruffle_host.h"

namespace zorvik {

namespace {

using flashtest::Describe;
using flashtest::PixelAt;
using flashtest::WaitFor;
using scripttest::Frame;

constexpr uint32_t kBgr = 0x204060;  // the frame, as blue | green << 8 | red << 16: 0xFF204060

std::atomic<int> g_installRequests{0};

std::unique_ptr<IMovieHost> MakeStagedHost() {
    return std::make_unique<CRuffleHost>(flashtest::StagedComponent());
}

constexpr const char* kHelpers = R"(
def outcome(call):
    try:
        return 'returned %r' % (call(),)
    except OSError as error:
        return 'OSError: %s' % error
class Item: pass
item = Item()
other = Item()
)";

void PostToThisThread(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

class BasicAnimFlash : public scripttest::ScriptHost {
protected:
    void SetUp() override {
        flashtest::EnsureApplication();
        SetUiTaskPoster(&PostToThisThread);
        g_installRequests = 0;
        ScriptHost::SetUp();
        ASSERT_TRUE(pytest::Run(kHelpers));
    }
    void TearDown() override {
        if (engine) {
            OnEngineThread([&] { engine->ClearItems(); });
        }
        ScriptHost::TearDown();
        SetUiTaskPoster({});
    }
    // Runs `work` on an engine thread, which takes the interpreter's lock from this thread for
    // it, while this thread serves the UI tasks.
    void OnEngineThread(const std::function<void()>& work) {
        // The thread states are opaque here (PyThreadState*).
        static const auto save = pytest::Lookup<void* (*)()>("PyEval_SaveThread");
        static const auto restore = pytest::Lookup<void (*)(void*)>("PyEval_RestoreThread");
        static const auto ensure = pytest::Lookup<int (*)()>("PyGILState_Ensure");
        static const auto release = pytest::Lookup<void (*)(int)>("PyGILState_Release");
        void* const mainThread = save();
        std::atomic<bool> done{false};
        std::thread engineThread([&] {
            const int state = ensure();
            work();
            release(state);
            done = true;
        });
        const bool finished = WaitFor([&] { return done.load(); }, 120);
        engineThread.join();
        restore(mainThread);
        ASSERT_TRUE(finished);
    }
    bool Run(const std::string& code) {
        bool ran = false;
        OnEngineThread([&] { ran = pytest::Run(code); });
        return ran;
    }
    std::string Eval(const std::string& expression) {
        std::string value;
        OnEngineThread([&] { value = pytest::Eval(expression); });
        return value;
    }
    EngineCallbacks Callbacks() override {
        EngineCallbacks callbacks;
        callbacks.makeMovieHost = &MakeStagedHost;
        callbacks.installFlash = [] { ++g_installRequests; };
        return callbacks;
    }
    std::string Outcome(const std::string& call) { return Eval("outcome(lambda: " + call + ")"); }
    // One draw step on a fresh frame: zoom, then `python` (the script's drawing); the output.
    QImage DrawStep(Frame& frame, const std::string& python) {
        QImage output;
        OnEngineThread([&] {
            EXPECT_TRUE(BeginCanvas(engine->Canvas(), frame.format, frame.picture.data(),
                                    frame.info.bufferRect));
            EXPECT_TRUE(pytest::Run("basic_anim.scaleBuffer((0, 0, 320, 240), 0)\n" + python));
            output = OutputPicture(engine->Canvas()).copy();
            EndCanvas(engine->Canvas());
        });
        return output;
    }
    // Draw steps until `check` accepts the output (serving events between them); the last one.
    QImage DrawUntil(Frame& frame, const std::string& python,
                     const std::function<bool(const QImage&)>& check) {
        QImage output;
        WaitFor([&] {
            output = DrawStep(frame, python);
            return check(output);
        });
        return output;
    }
};

TEST_F(BasicAnimFlash, TheMovieIsDrawnOverTheFrameAnswersCallsAndFollowsTheFrameSize) {
    const std::string movie = pytest::Quote(flashtest::SignalMovie());
    Frame frame(320, 240, kBgr);
    DrawStep(frame, "");  // a frame has been drawn: the movie takes its size
    EXPECT_EQ(Outcome("basic_anim.loadFlash(" + movie + ", item)"), "returned None");
    EXPECT_EQ(g_installRequests, 0);
    const std::string draw = "basic_anim.drawFlashAnimItem(" + movie + ", 100, 0, 1, None, item)";

    // Red at alpha 128 over the frame, exactly: 0x80 + round(0x20 * 127 / 255) and so on.
    const uint32_t redOver = 0xFF902030;
    QImage output =
        DrawUntil(frame, draw, [&](const QImage& o) { return PixelAt(o, 40, 60) == redOver; });
    EXPECT_EQ(PixelAt(output, 40, 60), redOver) << Describe(PixelAt(output, 40, 60));
    EXPECT_EQ(PixelAt(output, 240, 60), 0xFF204060u) << "the hidden flag leaves the frame";

    const std::string show = "basic_anim.callFlashFunction(" + movie +
                             ", item, '<invoke name=\"show\" returntype=\"xml\"><arguments>"
                             "<string>hi</string></arguments></invoke>')";
    std::string answer;
    ASSERT_TRUE(WaitFor([&] {
        answer = Outcome(show);
        return answer.rfind("returned", 0) == 0;
    })) << answer;
    EXPECT_EQ(answer, "returned '<string>shown hi</string>'");
    output =
        DrawUntil(frame, draw, [](const QImage& o) { return PixelAt(o, 240, 60) == 0xFF00FF00; });
    EXPECT_EQ(PixelAt(output, 240, 60), 0xFF00FF00u);
    for (const char* name : {"quiet", "nosuch"}) {
        EXPECT_EQ(Outcome("basic_anim.callFlashFunction(" + movie + ", item, '<invoke name=\"" +
                          name + "\" returntype=\"xml\"><arguments/></invoke>')"),
                  "OSError: Error while calling function in Flash.")
            << name;
    }

    // Another frame size: the movie is drawn at it.
    Frame small(200, 100, kBgr);
    output = DrawUntil(small, draw, [&](const QImage& o) {
        return o.size() == QSize(200, 100) && PixelAt(o, 95, 50) == redOver &&
               PixelAt(o, 105, 20) == 0xFF00FF00;
    });
    EXPECT_EQ(PixelAt(output, 95, 50), redOver) << Describe(PixelAt(output, 95, 50));
    EXPECT_EQ(PixelAt(output, 105, 20), 0xFF00FF00u) << Describe(PixelAt(output, 105, 20));

    // The same item again keeps the movie; unloading ends it.
    EXPECT_EQ(Outcome("basic_anim.loadFlash('/no/such.swf', item)"), "returned None");
    EXPECT_EQ(engine->FlashMovies().Count(), 1u);
    EXPECT_EQ(Outcome("basic_anim.unloadFlash(" + movie + ", item)"), "returned None");
    EXPECT_EQ(Outcome("basic_anim.unloadFlash(" + movie + ", item)"),
              "OSError: Flash to be released has not been found in map.");
    EXPECT_EQ(engine->FlashMovies().Count(), 0u);
}

// Two movies still loading are ended at once; the process then ends while the web engine is
// busy closing their pages (and must shut down cleanly).
TEST_F(BasicAnimFlash, ReleasingTheWorldEndsEveryMovie) {
    const std::string movie = pytest::Quote(flashtest::SignalMovie());
    Frame frame(160, 120, kBgr);
    DrawStep(frame, "");
    EXPECT_EQ(Outcome("basic_anim.loadFlash(" + movie + ", item)"), "returned None");
    EXPECT_EQ(Outcome("basic_anim.loadFlash(" + movie + ", other)"), "returned None");
    EXPECT_EQ(engine->FlashMovies().Count(), 2u);
    OnEngineThread([&] { engine->ClearItems(); });
    EXPECT_EQ(engine->FlashMovies().Count(), 0u);
    EXPECT_EQ(Outcome("basic_anim.drawFlashAnimItem(" + movie + ", 100, 0, 1, None, item)"),
              "OSError: ERROR CMovique::draw_flashAnimItem() Flash to draw was not found.");
}

// A frame of an animation for the documentation (build/screenshots/<name>.png).
void SavePicture(const QImage& picture, const char* name) {
    QDir().mkpath(ZORVIK_SCREENSHOT_DIR);
    picture.save(QString(ZORVIK_SCREENSHOT_DIR) + "/" + name + ".png");
}

// The bundled Flash animations, loaded from the staged scripts folder and driven frame by frame.
class BundledFlashAnimations : public BasicAnimFlash {
protected:
    void Start(const std::string& name) {
        const std::string path =
            std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/scripts/" + name + "/" + name + ".py";
        ASSERT_TRUE(
            Run("import importlib.util\n"
                "spec = importlib.util.spec_from_file_location('bundled', " +
                pytest::Quote(path) +
                ")\n"
                "bundled = importlib.util.module_from_spec(spec)\n"
                "spec.loader.exec_module(bundled)\n"
                "animation = bundled.Animation()\n"));
    }
};

TEST_F(BundledFlashAnimations, TheTickerRunsItsBlockAlongTheBandOverTheFrame) {
    Frame frame(320, 240, kBgr);
    DrawStep(frame, "");
    Start("flash_ticker");
    // The band: black at alpha 160 over the frame; above it the frame is left as it was.
    auto over = [](uint32_t target) { return (target * 95 + 127) / 255; };
    const uint32_t band = 0xFF000000 | over(0x20) << 16 | over(0x40) << 8 | over(0x60);
    std::set<int> places;
    const QImage output = DrawUntil(frame, "assert animation.draw()", [&](const QImage& o) {
        for (int place = 0; place < 8; ++place) {
            if (PixelAt(o, place * 40 + 20, 220) == 0xFFFFD200) {
                places.insert(place);
            }
        }
        return PixelAt(o, 10, 235) != 0xFF204060 && places.size() >= 3;
    });
    EXPECT_GE(places.size(), 3u) << "the block runs";
    EXPECT_EQ(PixelAt(output, 300, 205), band) << Describe(PixelAt(output, 300, 205));
    EXPECT_EQ(PixelAt(output, 160, 100), 0xFF204060u);
    SavePicture(output, "flash_ticker");
    ASSERT_TRUE(Run("animation.stop()"));
    EXPECT_EQ(engine->FlashMovies().Count(), 0u);
}

TEST_F(BundledFlashAnimations, TheTrafficLightChangesItsLampThroughTheMoviesFunction) {
    Frame frame(320, 240, kBgr);
    DrawStep(frame, "");
    Start("flash_traffic_light");
    // Red is lit first, confirmed by the movie's answer.
    QImage output = DrawUntil(frame, "animation.draw()",
                              [](const QImage& o) { return PixelAt(o, 292, 28) == 0xFFE61E1E; });
    EXPECT_EQ(PixelAt(output, 292, 28), 0xFFE61E1Eu) << Describe(PixelAt(output, 292, 28));
    ASSERT_TRUE(WaitFor([&] {
        DrawStep(frame, "animation.draw()");
        return Eval("animation.answer") == "<string>lamp 0</string>";
    })) << Eval("animation.answer");
    // Two seconds of frames later the green lamp is lit alone.
    ASSERT_TRUE(Run("animation.frame = bundled.FRAMES_PER_LIGHT - 1"));
    output = DrawUntil(frame, "animation.draw()", [](const QImage& o) {
        return PixelAt(o, 292, 98) == 0xFF1EC83C && PixelAt(o, 292, 28) != 0xFFE61E1E;
    });
    EXPECT_EQ(PixelAt(output, 292, 98), 0xFF1EC83Cu) << Describe(PixelAt(output, 292, 98));
    EXPECT_EQ(Eval("animation.answer"), "<string>lamp 2</string>");
    SavePicture(output, "flash_traffic_light");
    ASSERT_TRUE(Run("animation.stop()"));
}

}  // namespace

}  // namespace zorvik
