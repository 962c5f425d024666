// The engine and the Python world together, through the real interpreter: when the world is
// started, what it is told, and how its failures are absorbed. Each world module logs its calls.
#include <string>

#include "tests/script/script_test_support.h"

namespace zorvik {

namespace {

using scripttest::Frame;

// A world that logs every call, draws the zoomed frame, and fails where the test says.
constexpr const char* kLoggingWorld = R"(
import basic_anim
log = []
fail_load = set()
def init_world():
    log.append('init')
def quit_world():
    log.append('quit')
def load_script(path):
    log.append('load ' + path)
    if path in fail_load:
        raise ValueError('cannot load ' + path)
def shutdown_script(path):
    log.append('shutdown ' + path)
class Reader:
    count = 0
    def __init__(self):
        Reader.count += 1
        self.name = 'r%d' % Reader.count
def add_reader():
    reader = Reader()
    log.append('add ' + reader.name)
    return reader
def remove_reader(reader):
    log.append('remove ' + reader.name)
def draw(reader):
    log.append('draw ' + reader.name)
    basic_anim.scaleBuffer(basic_anim.getBufferRect(), 0)
def is_scripts_active():
    return 1
)";

class WorldProtocol : public scripttest::ScriptHost {
protected:
    void UseLoggingWorld(const std::string& changes = "") {
        module = UseWorld(std::string(kLoggingWorld) + changes);
    }
    // The calls logged since the last look, comma-separated.
    std::string Log() {
        const std::string log = pytest::Eval("','.join(sys.modules['" + module + "'].log)");
        pytest::Run("sys.modules['" + module + "'].log.clear()");
        return log;
    }
    std::string module;
};

TEST_F(WorldProtocol, WorldWithoutQuitWorldNeverStartsAndFramesPassUndrawn) {
    UseLoggingWorld("del quit_world\n");
    engine->LoadScript("a.py");
    AddReader();
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_NE(failures.str().find("Failed InitPyAnimScript() Cannont find functions."),
              std::string::npos)
        << failures.str();
    AddReader();  // a second trigger tries again and fails the same way
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_EQ(pytest::Eval("sys.modules['" + module + "'].log"), "[]") << "init_world never ran";

    Frame frame(16, 12, 0x112233);
    EXPECT_EQ(DrawFails(frame, 0), "");
    EXPECT_EQ(frame.output, frame.picture) << "the filtered picture passes unchanged";
}

TEST_F(WorldProtocol, ScriptWhoseLoadRaisesIsForgottenAtOnce) {
    UseLoggingWorld("fail_load.add('bad.py')\n");
    engine->LoadScript("good.py");
    engine->LoadScript("bad.py");
    AddReader();
    EXPECT_EQ(Log(), "init,add r1,load bad.py,load good.py");
    EXPECT_EQ(engine->Scripts(), (std::set<std::string>{"good.py"}));

    // Released and started again: the bad script is not tried a second time.
    engine->ReleaseWorld();
    engine->EnsureWorld();
    EXPECT_EQ(Log(), "remove r1,add r2,load good.py");
}

TEST_F(WorldProtocol, TwoReadersEachDrawWithTheirOwnObject) {
    UseLoggingWorld();
    engine->LoadScript("a.py");
    const uint32_t first = AddReader();
    const uint32_t second = AddReader();
    Frame frameA(16, 12, 0x102030), frameB(16, 12, 0x405060);
    EXPECT_EQ(DrawFails(frameB, second), "");
    EXPECT_EQ(DrawFails(frameA, first), "");
    EXPECT_EQ(Log(), "init,add r1,load a.py,add r2,draw r2,draw r1");
    EXPECT_EQ(frameA.output, frameA.picture);
    EXPECT_EQ(frameB.output, frameB.picture);
}

TEST_F(WorldProtocol, RestartAddsReadersAndScriptsAgainWithoutSecondInitWorld) {
    UseLoggingWorld();
    engine->LoadScript("a.py");
    const uint32_t reader = AddReader();
    engine->RemoveReader(reader);  // the last reader goes: the world is released
    EXPECT_FALSE(engine->IsWorldReady());
    AddReader();
    EXPECT_TRUE(engine->IsWorldReady());
    EXPECT_EQ(Log(), "init,add r1,load a.py,remove r1,add r2,load a.py");
}

TEST_F(WorldProtocol, FailedInitWorldIsNotRepeated) {
    UseLoggingWorld(
        "def init_world():\n"
        "    log.append('init')\n"
        "    raise RuntimeError('no world today')\n");
    engine->LoadScript("a.py");
    AddReader();
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_NE(failures.str().find("Python error: <class 'RuntimeError'>: no world today"),
              std::string::npos)
        << failures.str();
    AddReader();  // the eight functions were found: this start only sets the world ready
    EXPECT_TRUE(engine->IsWorldReady());
    EXPECT_EQ(Log(), "init,add r1,add r2,load a.py");
}

TEST_F(WorldProtocol, FailingDrawReachesTheEngineWithTheFormattedError) {
    UseLoggingWorld(
        "def draw(reader):\n"
        "    raise KeyError('frame')\n");
    engine->LoadScript("a.py");
    const uint32_t reader = AddReader();
    Frame frame(16, 12, 0x0a0b0c);
    EXPECT_EQ(DrawFails(frame, reader), "Python error: <class 'KeyError'>: 'frame'");
    EXPECT_EQ(frame.output, frame.picture) << "the frame leaves with the filtered picture";
}

TEST_F(WorldProtocol, ScriptsNoLongerActiveReleaseTheWorld) {
    UseLoggingWorld(
        "active = 2\n"  // any true object: its truth value is 1
        "def is_scripts_active():\n"
        "    return active\n");
    engine->LoadScript("a.py");
    const uint32_t reader = AddReader();
    Frame frame(16, 12);
    EXPECT_EQ(DrawFails(frame, reader), "");
    EXPECT_TRUE(engine->IsWorldReady()) << "any true value keeps the world";

    ASSERT_TRUE(pytest::Run("sys.modules['" + module + "'].active = 0"));
    EXPECT_EQ(DrawFails(frame, reader), "");
    EXPECT_FALSE(engine->IsWorldReady());
    EXPECT_TRUE(engine->Scripts().empty());
}

// What a script reads of a frame's geometry, in script coordinates, before and after its zoom.
TEST_F(WorldProtocol, GeometryReachesScriptsInScriptCoordinates) {
    UseLoggingWorld(
        "def draw(reader):\n"
        "    b = basic_anim\n"
        "    log.append(repr((b.isFaceTrackingActive(), b.getBufferRect(),\n"
        "                     b.getFastFaceLocation(), b.getSlowFaceLocation(),\n"
        "                     b.getCalculatedZoom())))\n"
        "    b.scaleBuffer((10, 20, 160, 120), 0)\n"
        "    log.append(repr(b.getCalculatedZoom()))\n");
    engine->LoadScript("a.py");
    const uint32_t reader = AddReader();
    Log();
    Frame frame(640, 480);
    EXPECT_EQ(DrawFails(frame, reader), "");
    EXPECT_EQ(Log(),
              "(0, (0.0, 0.0, 320.0, 240.0), (0.0, 0.0, 320.0, 240.0), (0.0, 0.0, 320.0, 240.0), "
              "(0.0, 0.0, 320.0, 240.0)),(10.0, 20.0, 160.0, 120.0)");

    frame.info.active = 1;
    frame.info.fastFaceRect = {100, 100, 64, 48};
    frame.info.slowFaceRect = {200, 120, 80, 60};
    frame.info.zoomRect = {40, 60, 320, 240};
    EXPECT_EQ(DrawFails(frame, reader), "");
    EXPECT_EQ(Log(),
              "(1, (0.0, 0.0, 320.0, 240.0), (50.0, 50.0, 32.0, 24.0), (100.0, 60.0, 40.0, 30.0), "
              "(20.0, 30.0, 160.0, 120.0)),(10.0, 20.0, 160.0, 120.0)");
}

}  // namespace

}  // namespace zorvik
