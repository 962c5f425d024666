/*
 * Starts, stops and joins the std::thread behind a CThread. Start and Wait both take m_waitMutex,
 * so creating and joining the thread never overlap. The new thread stores its own id before the
 * work begins, and Wait uses that id to recognise a call made from inside the work.
 */
#include "common/thread.h"

#include <pthread.h>

#include <condition_variable>
#include <system_error>

#include "common/error_texts.h"
#include "common/exceptions.h"

namespace zorvik {

CThread::~CThread() {
    RequestStop();
    Wait();
}

void CThread::Start(Work work) {
    std::lock_guard lock(m_waitMutex);
    if (IsStarted()) {
        return;
    }
    try {
        m_thread = std::thread([this, work = std::move(work), stop = m_stop.get_token()] {
            m_runningOn.store(std::this_thread::get_id(), std::memory_order_relaxed);
            pthread_setname_np(pthread_self(), m_name);
            m_exitCode.store(work(stop), std::memory_order_relaxed);
        });
    } catch (const std::system_error& error) {
        throw CGLE(kThreadStartFailed, static_cast<uint32_t>(error.code().value()));
    }
    m_started.store(true, std::memory_order_relaxed);
}

void CThread::RequestStop() noexcept {
    m_stop.request_stop();
}

void CThread::Wait() {
    // Tested before the lock, because a joiner holds m_waitMutex during join() and the thread
    // itself would wait there for its own end.
    if (m_runningOn.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        return;  // the thread itself: never joins itself, never waits for its joiner
    }
    std::lock_guard lock(m_waitMutex);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool PauseUnlessStopped(std::stop_token stop, std::chrono::milliseconds pause) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The constant false predicate makes spurious wakeups go on waiting.
    return woken.wait_for(lock, stop, pause, [] { return false; }) || stop.stop_requested();
}

}  // namespace zorvik
