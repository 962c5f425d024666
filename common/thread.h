// CThread: a reference-counted thread object. Start runs Run on a new thread; the thread holds a
// reference to its object from Start until Run returns, so the object outlives its thread's work.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/ref_object.h"

namespace zorvik {

class CThread : public CRefObject {
public:
    CThread() = default;
    // Never joins: a thread that is not waited for runs on by itself (and may be the one that
    // destroys the object after Run).
    ~CThread() override;

    // Starts the thread. The caller must hold a reference across the call. Throws CGLE
    // "Error _CThread::_Start()" with the system error code when the thread cannot be created
    // (the thread's reference is released first, which may destroy the object).
    virtual void Start();

    // Waits without time limit until the thread has ended; returns at once when it was never
    // started, was already waited for, or when called from the thread itself.
    void Wait();

    bool IsStarted() const noexcept { return m_started.load(std::memory_order_relaxed); }
    // Run's result once the thread has ended.
    uint32_t ExitCode() const noexcept { return m_exitCode.load(std::memory_order_relaxed); }

protected:
    virtual uint32_t Run() = 0;
    // The name the thread carries (pthread_setname_np) for debuggers, top -H and /proc; at most
    // 15 characters.
    virtual const char* ThreadName() const { return "zorvik"; }

private:
    static void ThreadProc(CThread* self);

    std::mutex m_waitMutex;
    std::thread m_thread;
    std::atomic<bool> m_started{false};
    std::atomic<uint32_t> m_exitCode{0};
};

}  // namespace zorvik
