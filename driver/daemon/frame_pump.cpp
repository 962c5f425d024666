/*
 * Produces camera frames on a separate thread and passes them to the consumer through a bounded
 * queue guarded by m_lock. Run paces, stamps and pushes each frame; TakeFrame removes one and
 * wakes a Push waiting for room. The eventfd tells the consumer that frames wait, and also that
 * the source has failed.
 */
#include "driver/daemon/frame_pump.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>

namespace zorvik::velmora {

// The rate is read from m_source because the parameter has already been moved from; this relies on
// m_source being declared first.
FramePump::FramePump(std::unique_ptr<CameraSource> source, double framesPerSecond)
    : m_source(std::move(source)),
      m_framesPerSecond(framesPerSecond > 0 ? framesPerSecond : m_source->FramesPerSecond()),
      m_ready(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FramePump::~FramePump() {
    Stop();
}

void FramePump::Start() {
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "velmorad-pump");
        Run();
    });
}

void FramePump::Stop() {
    m_stop.store(true, std::memory_order_relaxed);
    {
        // Taking the lock after setting m_stop closes a gap: a Push that has just tested its
        // condition is already waiting when notified, so join cannot hang on it.
        std::lock_guard lock(m_lock);
        m_roomFreed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool FramePump::TakeFrame(FrameBytes* frame) {
    std::lock_guard lock(m_lock);
    if (!m_source->IsPacedByDaemon()) {
        while (m_queue.size() > 1) {
            m_queue.pop_front();  // a live camera: only its newest frame matters
        }
    }
    if (!m_queue.empty()) {
        *frame = std::move(m_queue.front());
        m_queue.pop_front();
        m_roomFreed.notify_all();
    }
    // Push queues first and signals after unlocking, so a signal may arrive for a frame already
    // taken. That costs one idle wake-up, while the reverse order could lose a frame's signal.
    if (m_queue.empty()) {
        uint64_t count = 0;  // clears the ready signal; a later Push sets it again
        [[maybe_unused]] const ssize_t ignored = ::read(m_ready.Get(), &count, sizeof(count));
    }
    // The caller must pass in an empty frame, since it stays untouched when nothing was queued.
    return !frame->IsEmpty();
}

std::string FramePump::FailureText() const {
    std::lock_guard lock(m_lock);
    return m_failure;
}

void FramePump::Push(FrameBytes frame) {
    {
        std::unique_lock lock(m_lock);
        // Stopping also ends the wait, even with a full queue.
        m_roomFreed.wait(lock, [this] {
            return m_queue.size() < kQueueLimit || m_stop.load(std::memory_order_relaxed);
        });
        m_queue.push_back(std::move(frame));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_ready.Get(), &one, sizeof(one));
}

void FramePump::Run() {
    using namespace std::chrono;
    // At 25 frames per second this is 40 ms.
    const auto period =
        duration_cast<steady_clock::duration>(duration<double>(1.0 / m_framesPerSecond));
    auto next = steady_clock::now();
    uint64_t sequence = 0;
    try {
        while (!m_stop.load(std::memory_order_relaxed)) {
            // The camera's clock: a paced source's frame is due at its slot, a live camera's at
            // the moment it arrives.
            auto taken = next;
            if (m_source->IsPacedByDaemon()) {
                std::this_thread::sleep_until(next);
                next += period;
                const auto now = steady_clock::now();
                // With a 40 ms period and the slot at 0, next is 40: waking at 70 keeps it, and
                // the following frame comes at once to catch up, while waking at 100 passes 80 and
                // restarts the schedule from 100.
                if (now > next + period) {
                    next = now;  // fallen behind: keep the rate, do not burst
                }
            }
            FrameBytes frame = m_source->NextFrame();
            if (m_stop.load(std::memory_order_relaxed)) {
                break;
            }
            if (frame.IsEmpty()) {
                continue;
            }
            if (!m_source->IsPacedByDaemon()) {
                taken = steady_clock::now();
            }
            // Only frames that hold data use up a number, so a gap seen by the consumer means that
            // TakeFrame skipped frames.
            frame.Stamp(duration_cast<nanoseconds>(taken.time_since_epoch()).count(), sequence++);
            Push(std::move(frame));
        }
    } catch (const std::exception& failure) {
        {
            std::lock_guard lock(m_lock);
            m_failure = failure.what();
        }
        // Set after the text is stored; the write below then wakes a loop that waits on the frame
        // signal, though no frame was queued.
        m_failed.store(true, std::memory_order_relaxed);
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_ready.Get(), &one, sizeof(one));
    }
}

}  // namespace zorvik::velmora
