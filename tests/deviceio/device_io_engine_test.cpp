// The device I/O with the real engine (its thread, command queue and a script world written in
// C++) and the real velmorad: a script started through StartScriptAsync turns processing on and
// the engine draws on the frames of the accepted application; the reader registers with the
// engine and unregisters when it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "device_test_support.h"
#include "test_world.h"
#include "zorvik/engine/engine.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/script_start.h"

namespace zorvik {

namespace {

bool Contains(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(DeviceIOWithEngine, ScriptStartedAsyncDrawsOnTheApplicationsFrames) {
    PrivateRuntimeDir runtime;
    StagedDaemon daemon;
    TestWorldScript world;
    UseTestWorld(&world);
    InitEngine(EngineCallbacks{}, &MakeTestWorld);
    StartDeviceIO(&camera_events::Handler, EngineForPipeline(), kShortPauses);

    ChildProcess app({DEVICEIO_HELPER, "app", runtime.File("app.log")});
    const auto frames = [&] { return ReadDeliveredFrames(runtime.File("app.log")); };
    ASSERT_TRUE(Eventually([&] { return frames().size() >= 20; }));
    EXPECT_EQ(CountFromProgram(frames()), 0u);  // nothing active: camera frames unchanged

    StartScriptAsync("scripts/a.py", true);
    ASSERT_TRUE(Eventually([&] { return CountFromProgram(frames()) >= 10; }));
    EXPECT_TRUE(Contains(world.Calls(), "load scripts/a.py"));
    EXPECT_TRUE(Contains(world.Calls(), "add_reader 1"));
    EXPECT_TRUE(Contains(world.Calls(), "draw 1"));

    StartScriptAsync("scripts/a.py", false);
    ASSERT_TRUE(WaitForScriptThreads(std::chrono::minutes(1)));
    EXPECT_TRUE(Contains(world.Calls(), "shutdown scripts/a.py"));

    app.Stop(SIGKILL);
    StopDeviceIO();
    StopEngine();
    UseTestWorld(nullptr);
    EXPECT_TRUE(Contains(world.Calls(), "remove_reader 1"));
}

}  // namespace

}  // namespace zorvik
