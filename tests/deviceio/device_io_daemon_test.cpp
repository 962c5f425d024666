// The device I/O against the real velmorad over its socket, with video applications that are
// processes of their own: frames flow through the program, and the faults it must survive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "device_test_support.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/script_start.h"

namespace zorvik {

namespace {

// Three bytes per pixel: 230400 bytes.
constexpr uint32_t kPayload320x240 = 320 * 240 * 3;

// Gives each test a runtime folder and a daemon of its own. The tests call StartDeviceIO()
// themselves, since they differ in engine, and TearDown() stops it. Applications are locals of the
// test body, so their handles are gone before TearDown() runs.
class DaemonDeviceIO : public testing::Test {
protected:
    void TearDown() override {
        // The order matters: a script thread still held in the engine could not finish, and the
        // wait after it would run its full minute. Only then is the device I/O stopped.
        fake_engine::ReleaseScriptCommand();  // a test that failed while holding one
        WaitForScriptThreads(std::chrono::minutes(1));
        StopDeviceIO();
    }

    // `log` is a bare file name inside the runtime folder; the helper process records there the
    // frames it is given, and the tests read them back.
    std::unique_ptr<ChildProcess> StartApplication(const std::string& log,
                                                   bool otherSession = false) {
        std::vector<std::string> argv{DEVICEIO_HELPER, "app", runtime.File(log)};
        if (otherSession) {
            argv.push_back("--other-session");
        }
        return std::make_unique<ChildProcess>(argv);
    }

    // Waits until the application's log holds `count` more frames returned by a program than it
    // held at `from`.
    bool ProgramFramesArrive(const std::string& log, size_t count, size_t from = 0) {
        // The log is read afresh at each poll. `from` is an index into its frames, so passing an
        // earlier size ignores what had been delivered by then.
        return Eventually([&] {
            return CountFromProgram(ReadDeliveredFrames(runtime.File(log)), from) >= count;
        });
    }

    // Declared before the daemon, so the folder is set up first and outlives it.
    PrivateRuntimeDir runtime;
    StagedDaemon daemon;
};

TEST_F(DaemonDeviceIO, TwoApplicationsAtOnceEachGetTheProgramsFrames) {
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    EnableCameraEvents(true);
    SetInverse(true);
    auto first = StartApplication("first.log");
    // Waiting here before starting the second application fixes the order of the events and of the
    // "add" calls compared below.
    ASSERT_TRUE(ProgramFramesArrive("first.log", 1));
    auto second = StartApplication("second.log");
    ASSERT_TRUE(ProgramFramesArrive("second.log", 20));
    ASSERT_TRUE(ProgramFramesArrive("first.log", 20));
    for (const char* log : {"first.log", "second.log"}) {
        for (const DeliveredFrame& f : ReadDeliveredFrames(runtime.File(log))) {
            EXPECT_EQ(f.payloadLength, kPayload320x240) << log;
        }
    }
    const auto started = camera_events::WaitUntil([](const auto& e) { return e.size() >= 2; });
    EXPECT_EQ(started, (std::vector<CameraEvent>{
                           {kCameraEventStarted, static_cast<uint32_t>(first->Pid())},
                           {kCameraEventStarted, static_cast<uint32_t>(second->Pid())}}));

    // The application that vanishes first is not the last one: no event for it.
    const auto firstPid = static_cast<uint32_t>(first->Pid());
    first->Stop(SIGKILL);
    // The third call is "remove 1". Once it is in, the first application's end has reached the
    // engine, so an event count still at 2 means something.
    ASSERT_TRUE(Eventually([] { return fake_engine::Calls().size() == 3; }));
    EXPECT_EQ(camera_events::Received().size(), 2u);
    const auto secondPid = static_cast<uint32_t>(second->Pid());
    second->Stop(SIGKILL);
    const auto events = camera_events::WaitUntil([](const auto& e) { return e.size() >= 3; });
    EXPECT_EQ(events.back(), (CameraEvent{kCameraEventStopped, secondPid}));
    EXPECT_NE(firstPid, secondPid);
    // The engine numbers follow the order of arrival, not the process ids.
    EXPECT_EQ(fake_engine::Calls(),
              (std::vector<std::string>{"add 1", "add 2", "remove 1", "remove 2"}));
}

TEST_F(DaemonDeviceIO, ProcessingOffHandsTheCameraFramesThrough) {
    StartDeviceIO(&camera_events::Handler, NoFrameEngine(), kShortPauses);
    auto app = StartApplication("app.log");
    // Thirty frames show that the stream flows; without that, a count of zero program frames would
    // also hold for an empty log.
    ASSERT_TRUE(
        Eventually([&] { return ReadDeliveredFrames(runtime.File("app.log")).size() >= 30; }));
    EXPECT_EQ(CountFromProgram(ReadDeliveredFrames(runtime.File("app.log"))), 0u);
    // The same application keeps running: switching an effect on must bring program frames into a
    // stream that is already open.
    SetSolarize(true);
    ASSERT_TRUE(ProgramFramesArrive("app.log", 10));
}

TEST_F(DaemonDeviceIO, ListenerReconnectsAfterTheDaemonRestarts) {
    StartDeviceIO(&camera_events::Handler, NoFrameEngine(), kShortPauses);
    SetInverse(true);
    auto before = StartApplication("before.log");
    ASSERT_TRUE(ProgramFramesArrive("before.log", 10));
    daemon.Restart();
    // A new application with a new log, so frames delivered before the restart cannot satisfy the
    // wait.
    auto after = StartApplication("after.log");
    ASSERT_TRUE(ProgramFramesArrive("after.log", 10));
}

TEST_F(DaemonDeviceIO, TheDriverStateFollowsTheDaemonGoingAndComingBack) {
    StartDeviceIO(&camera_events::Handler, NoFrameEngine(), kShortPauses);
    // Each state is waited for before the next step; otherwise a state left over from the previous
    // step could pass for the new one.
    EXPECT_TRUE(Eventually([] { return GetDriverState() == DriverState::Running; }));
    daemon.Kill();
    EXPECT_TRUE(Eventually([] { return GetDriverState() == DriverState::Absent; }));
    daemon.Restart();
    EXPECT_TRUE(Eventually([] { return GetDriverState() == DriverState::Running; }));
}

TEST_F(DaemonDeviceIO, ApplicationKeepsGettingFramesWhenTheProgramIsKilled) {
    // The program runs in a helper process here, so that it can be killed without ending the test.
    ChildProcess program({DEVICEIO_HELPER, "program"});
    auto app = StartApplication("app.log");
    ASSERT_TRUE(ProgramFramesArrive("app.log", 10));
    program.Stop(SIGKILL);
    // Counted after the kill, so the 30 further frames must come without the program. The newest
    // must also carry status 0.
    const size_t seen = ReadDeliveredFrames(runtime.File("app.log")).size();
    ASSERT_TRUE(Eventually([&] {
        const auto frames = ReadDeliveredFrames(runtime.File("app.log"));
        return frames.size() >= seen + 30 && frames.back().frameStatus == 0;
    }));
}

TEST_F(DaemonDeviceIO, ApplicationVanishingMidExchangeEndsItsReaderWithEventOne) {
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    SetInverse(true);
    auto app = StartApplication("app.log");
    ASSERT_TRUE(ProgramFramesArrive("app.log", 3));
    const auto pid = static_cast<uint32_t>(app->Pid());
    app->Stop(SIGKILL);
    // Waits for the stop event itself rather than for a number of events, so the comparison below
    // also catches an unexpected event ahead of it.
    const auto events = camera_events::WaitUntil(
        [](const auto& e) { return camera_events::Contains(e, kCameraEventStopped); });
    // Camera events were never enabled: only the end of the last application is reported.
    EXPECT_EQ(events, (std::vector<CameraEvent>{{kCameraEventStopped, pid}}));
    EXPECT_EQ(fake_engine::Calls(), (std::vector<std::string>{"add 1", "remove 1"}));
}

// The names of this process's threads (/proc/self/task/*/comm).
std::multiset<std::string> ThreadNames() {
    // A multiset keeps duplicates, so a count of 1 also shows that no second thread bears the
    // name.
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread may end between the listing and this read; its name is then left out.
        if (std::getline(comm, name)) {
            names.insert(name);
        }
    }
    return names;
}

TEST_F(DaemonDeviceIO, DeviceThreadsCarryTheirNames) {
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    SetInverse(true);
    auto app = StartApplication("app.log");
    ASSERT_TRUE(ProgramFramesArrive("app.log", 1));
    // Holds the script thread inside the engine. A quick script could otherwise be over before the
    // names are read.
    fake_engine::HoldNextScriptCommand();
    StartScriptAsync("scripts/a.py", true);
    ASSERT_TRUE(fake_engine::WaitUntilScriptCommandHeld());
    const auto names = ThreadNames();
    // Released before the checks, so that the script thread can end whatever they find.
    fake_engine::ReleaseScriptCommand();
    ASSERT_TRUE(WaitForScriptThreads(std::chrono::minutes(1)));
    // Linux keeps at most 15 characters of a thread name; "zorvik-listener" has exactly 15, so a
    // longer name would not be found whole.
    EXPECT_EQ(names.count("zorvik-listener"), 1u);
    EXPECT_EQ(names.count("zorvik-reader"), 1u);
    EXPECT_EQ(names.count("zorvik-script"), 1u);
}

TEST_F(DaemonDeviceIO, ApplicationOfAnotherSessionIsDeclined) {
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    SetInverse(true);
    auto app = StartApplication("other.log", /*otherSession=*/true);
    int status = 0;
    // Two outcomes end the wait: the helper gives up, or it receives 40 frames.
    ASSERT_TRUE(Eventually([&] {
        return app->HasExited(&status) ||
               ReadDeliveredFrames(runtime.File("other.log")).size() >= 40;
    }));
    if (app->HasExited(&status)) {
        // Exit code 77 is the helper's sign that the session could not be set up, and it leads to
        // a skip. Any other early end fails the test.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << status;
        GTEST_SKIP() << "no login session can be recorded for a process here";
    }
    // Frames did arrive, yet none came from the program, and the engine was never told of the
    // application.
    EXPECT_EQ(CountFromProgram(ReadDeliveredFrames(runtime.File("other.log"))), 0u);
    EXPECT_TRUE(fake_engine::Calls().empty());
}

// A script command and a switch change interleaved: what the application receives afterwards
// shows the state the driver was left in.
class DaemonProcessingRace : public DaemonDeviceIO,
                             public testing::WithParamInterface<ProcessingRace> {};

TEST_P(DaemonProcessingRace, TheDriverEndsInTheStateThatHolds) {
    const ProcessingRace& race = GetParam();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    auto app = StartApplication("app.log");
    const auto frames = [&] { return ReadDeliveredFrames(runtime.File("app.log")); };
    // A few frames first, so that the application is already streaming when the race begins.
    ASSERT_TRUE(Eventually([&] { return frames().size() >= 5; }));
    PrepareProcessingRace(race);
    RunProcessingRace(race);
    // Taken after the race, so frames delivered during it do not count towards the outcome.
    const size_t seen = frames().size();
    if (race.processing) {
        EXPECT_TRUE(ProgramFramesArrive("app.log", 10, seen));
    } else {
        // Thirty frames later the newest ten are all the camera's own.
        EXPECT_TRUE(Eventually([&] {
            // With 50 frames seen, this needs at least 80 and then looks at the last 10, from
            // index 70 on. Program frames still under way when the race ended may therefore lie in
            // between without failing the test.
            const auto now = frames();
            return now.size() >= seen + 30 && CountFromProgram(now, now.size() - 10) == 0;
        }));
    }
}

// Each interleaving becomes a test of its own, named after it, so a failure shows which order of
// steps caused it.
INSTANTIATE_TEST_SUITE_P(EveryInterleaving, DaemonProcessingRace,
                         testing::ValuesIn(ProcessingRaces()),
                         [](const auto& p) { return ProcessingRaceName(p.param); });

}  // namespace

}  // namespace zorvik
