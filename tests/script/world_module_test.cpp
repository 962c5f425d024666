// The program's world module (modules/world.py) with real scripts, through the real engine and
// interpreter: per-reader drawing state, the zoom of every frame, scripts that finish or fail.
#include <cstdlib>
#include <string>

#include "tests/script/script_test_support.h"

namespace zorvik {

namespace {

using scripttest::Frame;

// A script that counts its frames per reader and logs what happens to it.
constexpr const char* kCountingScript = R"(
log = []
class Animation:
    made = 0
    def __init__(self):
        Animation.made += 1
        self.name = 'a%d' % Animation.made
        self.frames = 0
    def draw(self):
        self.frames += 1
        log.append('%s:%d' % (self.name, self.frames))
        return self.frames < LAST
    def stop(self):
        log.append('stop ' + self.name)
)";

// Runs the staged world.py in place of a module written by the test. Python's sys.stderr is
// redirected for the length of each test, since the world reports stopped scripts there and the
// tests compare that text.
class WorldModule : public scripttest::ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        // The engine's factory reads this choice when it makes the world, so it has to be set
        // before a test loads a script and adds a reader. ZORVIK_STAGE_DIR must be set in the
        // environment.
        scripttest::NextWorld() = {std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/modules",
                                   "world"};
        // A new buffer for each test keeps earlier reports out of Errors(). The name sys was
        // imported by the base SetUp.
        ASSERT_TRUE(pytest::Run("import io\nerrors = sys.stderr = io.StringIO()"));
    }
    void TearDown() override {
        // The interpreter outlives the test, so the real stream has to be put back for whatever
        // runs next.
        pytest::Run("sys.stderr = sys.__stderr__");
        ScriptHost::TearDown();
    }
    // Writes a script and returns its path.
    std::string Script(const std::string& file, const std::string& source) {
        WriteFile(file, source);
        return Path(file);
    }
    // Finds the log through the world's own script table, so it works only while the world still
    // holds that script.
    std::string LogOf(const std::string& path) {
        const std::string log = pytest::Eval("','.join(sys.modules['world']._scripts[" +
                                             pytest::Quote(path) + "].module.log)");
        return log;
    }
    std::string Errors() { return pytest::Eval("errors.getvalue()"); }
};

TEST_F(WorldModule, EachReaderDrawsWithItsOwnStateUntilTheAnimationEnds) {
    // LAST has to be put in front of the script, which does not define it. With 3, draw() returns
    // true for frames 1 and 2 and false for frame 3, which ends that reader's animation.
    const std::string path = Script("count.py", std::string("LAST = 3\n") + kCountingScript);
    engine->LoadScript(path);
    const uint32_t first = AddReader();
    const uint32_t second = AddReader();
    Frame frame(32, 24);
    // The uneven order tells separate counters from a shared one: a1 reaches 2 while a2 is at 1.
    for (uint32_t reader : {first, first, second}) {
        ASSERT_EQ(DrawFails(frame, reader), "");
    }
    EXPECT_EQ(LogOf(path), "a1:1,a1:2,a2:1");
    ASSERT_EQ(DrawFails(frame, first), "");  // a1 ends here; a2 still runs
    EXPECT_TRUE(engine->IsWorldReady());
    ASSERT_EQ(DrawFails(frame, second), "");
    ASSERT_EQ(DrawFails(frame, second), "");  // a2 ends: no script is active any more
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_TRUE(engine->Scripts().empty());
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModule, ScriptImportsTheModulesOfItsOwnFolder) {
    // With LAST = 2 the first draw returns true, so the script is still in the world's table when
    // its log is read.
    WriteFile("count_helper.py", "LAST = 2\n");
    const std::string path =
        Script("count.py", std::string("from count_helper import LAST\n") + kCountingScript);
    engine->LoadScript(path);
    const uint32_t reader = AddReader();
    Frame frame(32, 24);
    ASSERT_EQ(DrawFails(frame, reader), "");
    EXPECT_EQ(LogOf(path), "a1:1");
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModule, ShutdownAndReaderRemovalStopTheAnimations) {
    // A high LAST keeps both animations from ending by themselves, so any stop in the log comes
    // from the removal or the shutdown.
    const std::string path = Script("count.py", std::string("LAST = 100\n") + kCountingScript);
    engine->LoadScript(path);
    const uint32_t first = AddReader();
    const uint32_t second = AddReader();
    Frame frame(32, 24);
    ASSERT_EQ(DrawFails(frame, first), "");
    ASSERT_EQ(DrawFails(frame, second), "");
    // Keeps a reference to the log list before the shutdown, after which the script can no longer
    // be looked up by its path.
    ASSERT_TRUE(pytest::Run("script_log = sys.modules['world']._scripts[" + pytest::Quote(path) +
                            "].module.log"));
    engine->RemoveReader(first);
    engine->ShutdownScript(path);
    // The exact text also shows that each animation is stopped once: a1 is not stopped again by
    // the shutdown.
    EXPECT_EQ(pytest::Eval("','.join(script_log)"), "a1:1,a2:1,stop a1,stop a2");
}

TEST_F(WorldModule, FailingScriptIsStoppedAndReportedWhileTheFrameIsDrawn) {
    const std::string path = Script("broken.py",
                                    "class Animation:\n"
                                    "    def draw(self):\n"
                                    "        return 1 / 0\n");
    engine->LoadScript(path);
    const uint32_t reader = AddReader();
    Frame frame(32, 24, 0x405060);
    EXPECT_EQ(DrawFails(frame, reader), "") << "draw never fails";
    // Tracking is off, so the zoom covers the whole frame and the output equals the picture. The
    // output began as marker bytes, so a frame left undrawn would differ.
    EXPECT_EQ(frame.output, frame.picture) << "the zoomed frame is still made";
    EXPECT_EQ(Errors(), "world: script " + path +
                            " stopped: draw() failed at line 3: ZeroDivisionError: division by "
                            "zero\n");
    EXPECT_FALSE(engine->IsWorldReady()) << "no script is left";
}

// draw() would go on returning True, so the stop can only come from the value zoom() returned. The
// report has no line number, unlike that of a raising draw(), because the script's own code ran
// without an error.
TEST_F(WorldModule, ZoomThatIsNoRectangleStopsItsScriptButNotTheFrame) {
    const std::string path = Script("zoom.py",
                                    "class Animation:\n"
                                    "    def zoom(self):\n"
                                    "        return 'close'\n"
                                    "    def draw(self):\n"
                                    "        return True\n");
    engine->LoadScript(path);
    const uint32_t reader = AddReader();
    Frame frame(32, 24, 0x405060);
    EXPECT_EQ(DrawFails(frame, reader), "");
    EXPECT_EQ(frame.output, frame.picture);
    EXPECT_EQ(Errors(), "world: script " + path +
                            " stopped: zoom() failed: TypeError: zoom() must return None or (x, y, "
                            "w, h), not 'close'\n");
}

TEST_F(WorldModule, ScriptThatCannotBeLoadedIsReportedAndForgotten) {
    const std::string path = Script("syntax.py",
                                    "class Animation:\n"
                                    "    def draw(self)\n"
                                    "        pass\n");
    engine->LoadScript(path);
    // Adding the first reader starts the world, and only then is the script really loaded and its
    // error reported.
    AddReader();
    EXPECT_TRUE(engine->Scripts().empty());
    // Only the beginning is compared, since the wording of a syntax error differs between Python
    // versions.
    EXPECT_NE(Errors().find("world: script " + path + " stopped: load_script() failed at line 2"),
              std::string::npos)
        << Errors();
}

// The script text is appended to the body of the Animation class, so it must bring its own
// four-space indentation.
struct ZoomCase {
    const char* what;
    uint32_t tracking;
    const char* script;  // empty: a script that only draws nothing
    uint32_t left;       // output at the left and right edge
    uint32_t right;
};

// A 64 x 48 frame, black on its left half and white on its right half; the tracker's zoom is the
// right half. The frame's zoom follows the face only while face tracking is on, unless an
// animation asks for a zoom of its own.
TEST_F(WorldModule, EveryFrameIsZoomedOntoTheFaceOrWhereAnAnimationAsks) {
    // An animation gives its zoom in script coordinates, 320 x 240 for the whole frame: (0, 0, 80,
    // 240) is the left quarter, pixels 0 to 15 of 64, and so black at both edges despite tracking.
    const std::vector<ZoomCase> cases = {
        {"tracking off", 0, "", 0x000000, 0xffffff},
        {"tracking on", 1, "", 0xffffff, 0xffffff},
        {"animation's zoom", 1, "    def zoom(self):\n        return (0, 0, 80, 240)\n", 0x000000,
         0x000000},
    };
    int n = 0;
    for (const ZoomCase& c : cases) {
        const std::string path = Script(
            "zoom" + std::to_string(++n) + ".py",
            std::string("class Animation:\n    def draw(self):\n        return True\n") + c.script);
        engine->LoadScript(path);
        const uint32_t reader = AddReader();
        Frame frame(64, 48, 0x000000);
        for (uint32_t y = 0; y < 48; ++y) {
            for (uint32_t x = 32; x < 64; ++x) {
                for (uint32_t k = 0; k < 3; ++k) {
                    // Rows are stored bottom-up, so the byte position comes from the frame's
                    // format and not from y * width.
                    frame.picture[PixelOffset(frame.format, x, y, k)] = 0xff;
                }
            }
        }
        frame.info.active = c.tracking;
        // In frame pixels, and set in every case, so that info.active alone decides between the
        // first two.
        frame.info.zoomRect = {32, 0, 32, 24};
        ASSERT_EQ(DrawFails(frame, reader), "") << c.what;
        EXPECT_EQ(frame.OutputAt(1, 24), c.left) << c.what;
        EXPECT_EQ(frame.OutputAt(62, 24), c.right) << c.what;
        // These scripts never end by themselves, so without this the animation would still be
        // active in the next case.
        engine->ShutdownScript(path);
        engine->RemoveReader(reader);
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace

}  // namespace zorvik
