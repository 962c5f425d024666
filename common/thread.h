// CThread: a named thread that runs its owner's work with a stop token. The owner keeps the
// CThread as a member and stops and joins it (RequestStop, Wait) before the state the work uses
// goes away; the destructor requests a stop and joins as well, so a CThread never outlives its
// object and never runs on unowned.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zorvik {

class CThread {
public:
    // The work: its result becomes the exit code. It ends when the stop token asks it to.
    using Work = std::function<uint32_t(std::stop_token)>;

    // `name`, at most 15 characters, is what debuggers, top -H and /proc show for the thread.
    explicit CThread(const char* name) noexcept : m_name(name) {}
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the thread with `work`; does nothing when it was started before. Throws CGLE
    // kThreadStartFailed with the system error code when the thread cannot be created.
    void Start(Work work);
    // Asks the work to end: its stop token says so and every pause it waits in ends at once.
    void RequestStop() noexcept;
    bool StopRequested() const noexcept { return m_stop.stop_requested(); }
    std::stop_token StopToken() const noexcept { return m_stop.get_token(); }
    // Waits without time limit until the thread has ended; returns at once when it was never
    // started, was already waited for, or when called from the thread itself.
    void Wait();

    bool IsStarted() const noexcept { return m_started.load(std::memory_order_relaxed); }
    // The work's result once the thread has ended.
    uint32_t ExitCode() const noexcept { return m_exitCode.load(std::memory_order_relaxed); }

private:
    const char* m_name;
    std::stop_source m_stop;
    std::mutex m_waitMutex;  // guards m_thread: one starter or joiner at a time
    std::thread m_thread;
    std::atomic<std::thread::id> m_runningOn{};  // the thread's id, set by the thread itself
    std::atomic<bool> m_started{false};
    std::atomic<uint32_t> m_exitCode{0};
};

// Waits until `stop` is requested or `pause` has passed; true when a stop was requested.
bool PauseUnlessStopped(std::stop_token stop, std::chrono::milliseconds pause);

}  // namespace zorvik
