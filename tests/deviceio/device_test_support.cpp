/*
 * Gives the device I/O tests their surroundings: a private runtime folder, a recorder of camera
 * events, a fake engine that logs its calls, scripted races, and helpers for child processes and
 * the daemon. PrivateRuntimeDir comes first in a test, because it sets the environment from which
 * the daemon, the client and the child processes learn the socket path. Events and engine calls
 * arrive on other threads and are kept in globals, each group under its own mutex with a condition
 * variable for waiting tests. These globals are not reset, so a test that expects "add 1" needs a
 * process of its own.
 */
#include "device_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/session_id.h"
#include "driver/client/velmora_device.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/script_start.h"

// Handed to posix_spawn, so children inherit the runtime folder and socket path that
// PrivateRuntimeDir has set.
extern char** environ;

namespace zorvik {

PrivateRuntimeDir::PrivateRuntimeDir() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorvik-dio-XXXXXX";
    // mkdtemp replaces the X's in place, so afterwards `pattern` holds the name of the folder it
    // made.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
    chmod(m_path.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    setenv("VELMORAD_SOCKET", SocketPath().c_str(), 1);
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
    std::error_code ignored;
    // The overload with an error code does not report failures by exception, which a destructor
    // must not let out.
    std::filesystem::remove_all(m_path, ignored);
}

namespace {
std::mutex g_eventsMutex;
std::condition_variable g_eventsChanged;
std::vector<CameraEvent> g_events;
}  // namespace

void camera_events::Handler(uint32_t code, uint32_t processId) {
    {
        std::lock_guard lock(g_eventsMutex);
        g_events.push_back({code, processId});
    }
    g_eventsChanged.notify_all();
}

std::vector<CameraEvent> camera_events::Received() {
    std::lock_guard lock(g_eventsMutex);
    return g_events;
}

std::vector<CameraEvent> camera_events::WaitUntil(
    const std::function<bool(const std::vector<CameraEvent>&)>& done) {
    std::unique_lock lock(g_eventsMutex);
    // After 60 seconds the wait gives up and the events so far are returned, so callers still have
    // to check them. `done` runs with the mutex held and must not call Received, which would lock
    // it again.
    g_eventsChanged.wait_for(lock, std::chrono::seconds(60), [&] { return done(g_events); });
    return g_events;
}

bool camera_events::Contains(const std::vector<CameraEvent>& events, uint32_t code) {
    for (const CameraEvent& e : events) {
        if (e.code == code) {
            return true;
        }
    }
    return false;
}

namespace {
std::mutex g_engineMutex;
std::condition_variable g_engineChanged;
std::vector<std::string> g_engineCalls;
uint32_t g_nextReaderId = 1;
uint32_t g_activeScripts = 0;
enum class Hold { kNone, kArmed, kHeld, kReleased };
// A test arms the hold, the next script command turns it to held, the test releases it, and the
// command sets it back to none. One arming therefore holds one command.
Hold g_hold = Hold::kNone;

// Waits in a script command while the test holds it (g_engineMutex held by `lock`).
void PassHold(std::unique_lock<std::mutex>& lock) {
    if (g_hold != Hold::kArmed) {
        return;
    }
    g_hold = Hold::kHeld;
    g_engineChanged.notify_all();
    // The wait gives up the mutex, so other threads can still use the engine, IsActive included,
    // while the command is held.
    g_engineChanged.wait(lock, [] { return g_hold == Hold::kReleased; });
    g_hold = Hold::kNone;
}

// Takes g_engineMutex itself, so callers must have let go of it first; that is why the methods
// below lock in an inner block.
void Record(std::string call) {
    std::lock_guard lock(g_engineMutex);
    g_engineCalls.push_back(std::move(call));
}

class CFakeEngine final : public IFrameEngine {
public:
    bool IsActive() override {
        std::lock_guard lock(g_engineMutex);
        return g_activeScripts > 0;
    }
    void DrawFrame(uint32_t, const TrackingInfo&, uint8_t*, uint8_t*, const FrameFormat&) override {
    }
    uint32_t AddReader() override {
        uint32_t id;
        {
            std::lock_guard lock(g_engineMutex);
            id = g_nextReaderId++;
        }
        Record("add " + std::to_string(id));
        return id;
    }
    void RemoveReader(uint32_t id) override { Record("remove " + std::to_string(id)); }
    void LoadScript(const std::string& path) override {
        {
            std::unique_lock lock(g_engineMutex);
            // Held before the count changes: during the hold a script being loaded is not active
            // yet, and one being shut down still is.
            PassHold(lock);
            ++g_activeScripts;
        }
        Record("load " + path);
    }
    void ShutdownScript(const std::string& path) override {
        {
            std::unique_lock lock(g_engineMutex);
            PassHold(lock);
            // Stopping a script when none runs leaves the count at 0; an unsigned decrement would
            // wrap and make the engine look active.
            if (g_activeScripts) {
                --g_activeScripts;
            }
        }
        Record("shutdown " + path);
    }
};
}  // namespace

IFrameEngine& fake_engine::Engine() {
    static CFakeEngine engine;
    return engine;
}

std::vector<std::string> fake_engine::Calls() {
    std::lock_guard lock(g_engineMutex);
    return g_engineCalls;
}

void fake_engine::HoldNextScriptCommand() {
    std::lock_guard lock(g_engineMutex);
    g_hold = Hold::kArmed;
}

bool fake_engine::WaitUntilScriptCommandHeld() {
    std::unique_lock lock(g_engineMutex);
    return g_engineChanged.wait_for(lock, std::chrono::seconds(60),
                                    [] { return g_hold == Hold::kHeld; });
}

void fake_engine::ReleaseScriptCommand() {
    {
        std::lock_guard lock(g_engineMutex);
        // A hold that no command has reached is simply cancelled, so the call is also fine when
        // nothing is held, as in a test's TearDown.
        g_hold = g_hold == Hold::kHeld ? Hold::kReleased : Hold::kNone;
    }
    g_engineChanged.notify_all();
}

// The values after the description are: inverse before the race, script running before it, whether
// the raced command starts or stops the script, inverse set during the hold, the final processing
// state, and the changes sent in order.
const std::vector<ProcessingRace>& ProcessingRaces() {
    static const std::vector<ProcessingRace> races = {
        {"a script starts while the last effect goes off",
         true,
         false,
         true,
         false,
         true,
         {false, true}},
        {"a script starts while an effect goes on", false, false, true, true, true, {true}},
        {"a script stops while an effect goes on", false, true, false, true, true, {}},
        {"a script stops while the last effect goes off", true, true, false, false, false, {false}},
        {"a script that does not run is stopped while an effect goes on",
         false,
         false,
         false,
         true,
         true,
         {true}},
        {"a script that does not run is stopped while the last effect goes off",
         true,
         false,
         false,
         false,
         false,
         {false}},
    };
    return races;
}

// Drops everything but letters and digits and capitalizes each word: "a script starts" becomes
// "AScriptStarts".
std::string ProcessingRaceName(const ProcessingRace& race) {
    std::string name;
    bool wordStart = true;
    for (const char* c = race.what; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name +=
                wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        }
        wordStart = *c == ' ';
    }
    return name;
}

void PrepareProcessingRace(const ProcessingRace& race) {
    SetInverse(race.switchBefore);
    if (race.scriptBefore) {
        StartScriptAsync("scripts/race.py", true);
        if (!WaitForScriptThreads(std::chrono::minutes(1))) {
            throw std::runtime_error("the script start before the race did not end");
        }
    }
}

// Arms the hold before the command is issued, since the command could otherwise pass through the
// engine before the switch changes. The switch is then set at a known point, with the command
// waiting inside the engine.
void RunProcessingRace(const ProcessingRace& race) {
    fake_engine::HoldNextScriptCommand();
    StartScriptAsync("scripts/race.py", race.startScript);
    if (!fake_engine::WaitUntilScriptCommandHeld()) {
        throw std::runtime_error("the script command never reached the engine");
    }
    SetInverse(race.switchDuring);
    fake_engine::ReleaseScriptCommand();
    if (!WaitForScriptThreads(std::chrono::minutes(1))) {
        throw std::runtime_error("the raced script command did not end");
    }
}

bool Eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it is checked at least once even with a
    // time-out of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

namespace {
bool InOtherSession(pid_t pid) {
    uint32_t session = 0;
    return ProcessIdToSessionId(static_cast<uint32_t>(pid), &session) &&
           session != CurrentSessionId();
}
}  // namespace

// Returns a pid from another login session, or -1 with the reason in `why`. Pid 1 is preferred
// where it qualifies; it leaves ownChild false, and the caller must not end it.
pid_t StartOtherSessionProcess(bool* ownChild, std::string* why) {
    *ownChild = false;
    if (InOtherSession(1)) {
        return 1;
    }
    // Recording a login session for a child needs the right to set its login uid.
    int ready[2];
    if (pipe(ready) != 0) {
        *why = "no pipe";
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        const int fd = open("/proc/self/loginuid", O_WRONLY);
        const bool set = fd >= 0 && write(fd, "4242", 4) == 4;
        if (fd >= 0) {
            close(fd);
        }
        const char answer = set ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        close(ready[1]);
        // The child stays alive so that its pid can be looked up until EndProcess kills it. _exit
        // would leave without running the exit handlers copied from the test program.
        pause();
        _exit(0);
    }
    // Closed before reading: if the fork failed or the child dies early, no writer is left, the
    // read ends at once and the answer stays 'n'.
    close(ready[1]);
    char answer = 'n';
    (void)!read(ready[0], &answer, 1);
    close(ready[0]);
    if (child < 0) {
        *why = "cannot fork";
        return -1;
    }
    *ownChild = true;
    // A successful write is not enough; the child's session is looked up as well, and a child that
    // does not qualify is ended here.
    if (answer != 'y' || !InOtherSession(child)) {
        EndProcess(child);
        *ownChild = false;
        *why = "no process of another session is available here";
        return -1;
    }
    return child;
}

void EndProcess(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

ChildProcess::ChildProcess(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    if (posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        Stop(SIGKILL);
    }
}

int ChildProcess::Stop(int signal) {
    int status = 0;
    // Once reaped, the pid may belong to another process, so no signal is sent and 0 is returned.
    // Otherwise this blocks until the process ends and returns the raw waitpid status.
    if (!m_reaped) {
        kill(m_pid, signal);
        waitpid(m_pid, &status, 0);
        m_reaped = true;
    }
    return status;
}

bool ChildProcess::HasExited(int* status) {
    // WNOHANG keeps this from blocking. `status` is filled in only by the call that finds the
    // process ended; later calls just return true.
    if (!m_reaped && waitpid(m_pid, status, WNOHANG) == m_pid) {
        m_reaped = true;
    }
    return m_reaped;
}

StagedDaemon::StagedDaemon(std::string size) : m_size(std::move(size)) {
    Start();
}

void StagedDaemon::Start() {
    const char* stage = getenv("ZORVIK_STAGE_DIR");
    const std::string program = std::string(stage ? stage : ".") + "/velmorad";
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program, "--source", "pattern", "--size", m_size, "--fps", "30"});
    // A throwaway client tries to open the device until the daemon answers, so tests can connect
    // as soon as the constructor returns.
    if (!Eventually([] { return velmora::VelmoraDevice().Open(); })) {
        throw std::runtime_error("velmorad did not start");
    }
}

void StagedDaemon::Kill() {
    m_process->Stop(SIGKILL);
    // A killed daemon cannot remove its socket file itself. The path comes from the environment,
    // so PrivateRuntimeDir must have set it.
    unlink(getenv("VELMORAD_SOCKET"));
}

void StagedDaemon::Restart() {
    Kill();
    Start();
}

std::vector<DeliveredFrame> ReadDeliveredFrames(const std::string& path) {
    std::vector<DeliveredFrame> frames;
    FILE* file = fopen(path.c_str(), "r");
    if (!file) {
        return frames;
    }
    DeliveredFrame f{};
    // Reads pairs until one is incomplete. A file that does not exist yet gives an empty list, so
    // tests can poll while the application starts.
    while (fscanf(file, "%u %u", &f.frameStatus, &f.payloadLength) == 2) {
        frames.push_back(f);
    }
    fclose(file);
    return frames;
}

size_t CountFromProgram(const std::vector<DeliveredFrame>& frames, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < frames.size(); ++i) {
        // A nonzero frameStatus marks a frame that came from the program; camera frames passed on
        // unchanged have 0.
        n += frames[i].frameStatus != 0;
    }
    return n;
}

}  // namespace zorvik
