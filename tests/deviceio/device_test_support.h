// Helpers of the device I/O tests: a private runtime folder, the camera events received, and a
// stand-in engine to hand the device I/O.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zorvik/pipeline/device/device_io_pauses.h"
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

// The device I/O's pauses in the tests: short, so that no test sits out the program's own ones.
inline constexpr DeviceIOPauses kShortPauses{.reopen = std::chrono::milliseconds(50),
                                             .offer = std::chrono::milliseconds(20),
                                             .readerFailure = std::chrono::milliseconds(50)};

// A private $XDG_RUNTIME_DIR (mode 0700) removed at the end; VELMORAD_SOCKET points into it.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string SocketPath() const { return m_path + "/velmorad"; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct CameraEvent {
    uint32_t code;
    uint32_t processId;
    bool operator==(const CameraEvent&) const = default;
};

// The camera-event handler of the tests records every event here.
namespace camera_events {
void Handler(uint32_t code, uint32_t processId);
std::vector<CameraEvent> Received();
// Waits (generously) until `done` holds for the events received; returns them.
std::vector<CameraEvent> WaitUntil(
    const std::function<bool(const std::vector<CameraEvent>&)>& done);
bool Contains(const std::vector<CameraEvent>& events, uint32_t code);
}  // namespace camera_events

// An engine stand-in to hand the device I/O: scripts make it active, readers get ids from 1 on;
// every call is recorded ("add 1", "remove 1", "load PATH", "shutdown PATH").
namespace fake_engine {
IFrameEngine& Engine();
std::vector<std::string> Calls();
// Makes the next script command (load or shutdown) wait inside the engine, before it takes
// effect, until ReleaseScriptCommand: a test then acts while a script thread is in the engine.
void HoldNextScriptCommand();
// Waits (generously) until a script thread waits in the held command; true when it does.
bool WaitUntilScriptCommandHeld();
// Lets a held command go on (and disarms a hold that no command has reached).
void ReleaseScriptCommand();
}  // namespace fake_engine

// A script command and a processing switch racing each other: the switch changes while the
// script thread is inside the engine.
struct ProcessingRace {
    const char* what;
    bool switchBefore;  // the inverse switch before the race
    bool scriptBefore;  // a script running before the race
    bool startScript;   // the script command: start (or stop) the script
    bool switchDuring;  // the inverse switch set while the command is in the engine
    bool processing;    // what the driver must end with
    // The processing states sent to the driver from the hold on (true: on), each change once.
    std::vector<bool> sent;
};
inline void PrintTo(const ProcessingRace& race, std::ostream* out) {
    *out << race.what;
}
// Every interleaving of a script start or stop with the switch going on or off.
const std::vector<ProcessingRace>& ProcessingRaces();
// The race's description as a test name ("a script starts" gives "AScriptStarts").
std::string ProcessingRaceName(const ProcessingRace& race);
// Sets the switch and starts the script the race begins with.
void PrepareProcessingRace(const ProcessingRace& race);
// Runs the race and waits until its script thread has ended.
void RunProcessingRace(const ProcessingRace& race);

// Waits (generously) until `condition` holds, polling; true when it did.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 60000);

// A child process whose session differs from the program's (a login session recorded for it, or
// init's), or -1 with `why` set when this machine offers none. The child is ended by the caller.
pid_t StartOtherSessionProcess(bool* ownChild, std::string* why);
void EndProcess(pid_t pid);

// A process started by a test (posix_spawn, with the test's environment); killed and reaped at
// the end unless it has ended already.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Sends `signal` and waits for the process to end; returns its wait status.
    int Stop(int signal);
    // True (with its wait status) once the process has ended by itself; does not wait.
    bool HasExited(int* status);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// The staged velmorad, serving the synthetic camera at `size` on the private runtime folder.
class StagedDaemon {
public:
    explicit StagedDaemon(std::string size = "320x240");
    // Ends the daemon at once (SIGKILL) or cleanly (SIGTERM), and starts it again.
    void Kill();
    void Restart();
    pid_t Pid() const { return m_process ? m_process->Pid() : -1; }

private:
    void Start();
    std::string m_size;
    std::unique_ptr<ChildProcess> m_process;
};

// The lines "frameStatus payloadLength" a helper application wrote, one per frame.
struct DeliveredFrame {
    uint32_t frameStatus;
    uint32_t payloadLength;
};
std::vector<DeliveredFrame> ReadDeliveredFrames(const std::string& path);
size_t CountFromProgram(const std::vector<DeliveredFrame>& frames, size_t from = 0);

}  // namespace zorvik
