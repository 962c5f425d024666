// Runs the real velmorad for a test: in a temporary folder of its own, on its own socket, killed
// when the test ends. Also the two kinds of peers the tests speak for: a program (wait, control
// and reader handles) and a video application.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/velmora_device.h"

namespace zorvik::velmora::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A staged program (ZORVIK_STAGE_DIR/name) running in the background; killed at the end.
class StagedProcess {
public:
    StagedProcess(const std::string& name, const std::vector<std::string>& arguments);
    ~StagedProcess();
    StagedProcess(const StagedProcess&) = delete;
    StagedProcess& operator=(const StagedProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool IsRunning();
    // Waits up to `seconds` for the program to end by itself; its exit code, or -1.
    int WaitForExit(int seconds);
    void Signal(int signal);

private:
    pid_t m_pid = -1;
};

class Daemon {
public:
    // Starts velmorad with `arguments` and --socket in `folder`, and waits until it answers.
    Daemon(const TempFolder& folder, const std::vector<std::string>& arguments);
    // The daemon is killed, if it still runs, when the object goes.

    const std::string& Socket() const { return m_socket; }
    pid_t Pid() const { return m_process.Pid(); }
    bool IsUp() const { return m_up; }

    int WaitForExit(int seconds) { return m_process.WaitForExit(seconds); }
    bool IsRunning() { return m_process.IsRunning(); }
    void Signal(int signal) { m_process.Signal(signal); }

private:
    std::string m_socket;
    StagedProcess m_process;
    bool m_up = false;
};

// Runs a staged program (ZORVIK_STAGE_DIR/name) with `arguments` and waits up to `seconds` for
// it to end; its exit code, or -1 (it is then killed).
int RunStagedProgram(const std::string& name, const std::vector<std::string>& arguments,
                     int seconds);

// A header with the given words (headerSize 36).
DeviceHeader MakeHeader(uint32_t sessionId = 1, uint32_t clientProcessId = 0xFFFFFFFF,
                        uint32_t clientKey = 0xFFFFFFFF, uint32_t offerTag = 0,
                        uint32_t frameCount = 0, uint32_t payloadLength = 0);

// The initial wait request of a program.
DeviceHeader InitialWaitRequest();

struct CallResult {
    uint32_t error = 0;
    std::vector<uint8_t> output;  // the bytes returned
    DeviceHeader Header() const;  // the first 36 bytes (zero when fewer came)
};

// One call on a handle with `capacity` bytes for the output.
CallResult Call(VelmoraDevice& device, uint32_t code, const std::vector<uint8_t>& input,
                uint32_t capacity);
std::vector<uint8_t> Bytes(const DeviceHeader& header, const std::vector<uint8_t>& payload = {});

// A program's handles in the test process.
struct ProgramPeer {
    explicit ProgramPeer(const std::string& socket);
    // Waits with request R; returns the result (the offer in Header()).
    CallResult Wait(const DeviceHeader& request);
    // Waits until an offer comes (repeating after 121), up to `seconds`.
    bool WaitForOffer(DeviceHeader request, DeviceHeader* offer, int seconds = 30);
    void Control(uint32_t code);
    // Opens a reader handle for the accepted offer and runs exchanges until a whole frame has
    // arrived (growing from 36 bytes as a reader does); the frame's reply is stored.
    bool StartReader(const DeviceHeader& offer, CallResult* firstFrame);
    // The next exchange on the reader, returning `picture` (empty: header only).
    CallResult Exchange(const std::vector<uint8_t>& picture, uint32_t capacity = 0);

    std::string socket;
    VelmoraDevice waitHandle;
    VelmoraDevice controlHandle;
    VelmoraDevice reader;
    DeviceHeader accepted{};
    uint32_t readerCapacity = 0;
};

// A video application in the test process: a thread that asks for frames and keeps them.
class AppPeer {
public:
    explicit AppPeer(const std::string& socket);
    ~AppPeer();

    struct Frame {
        DeviceHeader header;
        std::vector<uint8_t> payload;
    };
    // Waits (up to `seconds`) until `count` frames have arrived in all; copies them out.
    bool WaitForFrames(size_t count, std::vector<Frame>* frames, int seconds = 30);
    // Waits for a frame that satisfies `match`, up to `seconds`.
    template <typename Match>
    bool WaitForFrame(Match match, Frame* found, int seconds = 30);
    size_t FrameCount();
    void Stop();

private:
    void Run(std::string socket);

    std::mutex m_lock;
    std::vector<Frame> m_frames;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

template <typename Match>
bool AppPeer::WaitForFrame(Match match, Frame* found, int seconds) {
    size_t seen = 0;
    for (int step = 0; step < seconds * 100; ++step) {
        {
            std::lock_guard lock(m_lock);
            for (; seen < m_frames.size(); ++seen) {
                if (match(m_frames[seen])) {
                    *found = m_frames[seen];
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace zorvik::velmora::testing
