// Runs the camera on a thread of its own: takes frames from the source at the frame rate and
// hands them to the event loop through a short queue and an eventfd. When the loop falls behind,
// the pump waits rather than dropping, so file cameras stay frame-exact; a real camera drops
// frames in its driver instead, and the loop is given its newest frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/unique_fd.h"
#include "driver/daemon/camera_source.h"

namespace zorvik::velmora {

class FramePump {
public:
    FramePump(std::unique_ptr<CameraSource> source, double framesPerSecond);
    ~FramePump();
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

    void Start();
    void Stop();

    // Readable when frames are waiting.
    int ReadyFd() const { return m_ready.Get(); }

    // Takes the next frame (the oldest one of a file camera, the newest of a real camera);
    // false when none is waiting.
    bool TakeFrame(FrameBytes* frame);

    // Set when the source has failed; the reason is in FailureText().
    bool HasFailed() const { return m_failed.load(std::memory_order_relaxed); }
    std::string FailureText() const;

    const CameraSource& Source() const { return *m_source; }

private:
    void Run();
    void Push(FrameBytes frame);

    static constexpr size_t kQueueLimit = 4;

    std::unique_ptr<CameraSource> m_source;
    double m_framesPerSecond;
    UniqueFd m_ready;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_lock;
    std::condition_variable m_roomFreed;
    std::deque<FrameBytes> m_queue;
    std::string m_failure;
};

}  // namespace zorvik::velmora
