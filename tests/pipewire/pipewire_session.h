// A private PipeWire for a test: a session bus (dbus-daemon), pipewire and wireplumber on a
// runtime folder of the test's own, so that nothing of the machine's own session is touched.
// Also the test's view of that graph (pw-dump) and its consumers (gst-launch-1.0 pipewiresrc).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/child_process.h"

namespace zorvik {

namespace pipewire_testing {

namespace fs = std::filesystem;

// The programs the tests need, by name; the first one not installed, or nothing.
std::optional<std::string> MissingProgram();

// The full path of `program` on PATH, or "" when it is not there.
std::string FindProgram(const std::string& program);

class PipeWireSession {
public:
    // Everything lives below `root`: runtime folder, configuration, state, logs.
    explicit PipeWireSession(const fs::path& root);
    ~PipeWireSession();

    // Starts the bus, then pipewire and wireplumber. False (with the reason and the daemons'
    // logs in `why`) when PipeWire did not come up.
    bool Start(std::string* why);
    // Kills pipewire and wireplumber without a word, as a crash would.
    void KillPipeWire();
    // pipewire and wireplumber again, after KillPipeWire.
    bool StartPipeWire(std::string* why);

    fs::path Runtime() const { return m_root / "runtime"; }
    // The environment of every process of the session (the runtime folder, the bus, private
    // configuration and state folders).
    Environment Session(const Environment& more = {}) const;

private:
    std::string Logs() const;

    fs::path m_root;
    std::unique_ptr<CChildProcess> m_bus;
    std::unique_ptr<CChildProcess> m_pipewire;
    std::unique_ptr<CChildProcess> m_wireplumber;
    int m_starts = 0;
};

// A video source node on the graph, as pw-dump shows it.
struct GraphNode {
    uint32_t id = 0;
    uint64_t serial = 0;
    int consumers = 0;  // links from its output
    std::string description;
};

// The nodes called `name`, oldest first.
std::vector<GraphNode> NodesNamed(const PipeWireSession& session, const std::string& name);

// One frame as a consumer received it.
struct ReceivedFrame {
    uint64_t sequence = 0;  // the buffer's offset: the camera's frame number
    int64_t ptsNs = 0;
    std::vector<uint8_t> bytes;
};

// gst-launch-1.0 reading `frames` frames of `format` (I420 or BGR) from the node `target` (a
// name or a serial) into a file, with every buffer's timestamp and offset in its log.
class Consumer {
public:
    Consumer(const PipeWireSession& session, const fs::path& folder, const std::string& target,
             const std::string& format, uint32_t width, uint32_t height, int frames);

    CChildProcess& Process() { return *m_process; }
    // Waits until it has written `frames` frames (or ended); false when the time ran out.
    bool WaitForFrames(size_t frames, std::chrono::seconds timeout);
    // Waits for it to end; true when it ended by itself with exit code 0.
    bool WaitForSuccess(std::chrono::seconds timeout);
    // What it has received, frames matched with their log lines.
    std::vector<ReceivedFrame> Frames() const;
    std::string Log() const;

private:
    size_t m_frameSize;
    fs::path m_output;
    fs::path m_log;
    std::unique_ptr<CChildProcess> m_process;
};

}  // namespace pipewire_testing

}  // namespace zorvik
