#include "zorvik/pipeline/device/script_start.h"

#include <chrono>
#include <condition_variable>
#include <exception>

namespace zorvik {

namespace {

// Counts the running script threads of the program, so that their end can be awaited.
class CScriptThreadCount {
public:
    void Enter() {
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    void Leave() {
        std::lock_guard lock(m_mutex);
        if (--m_running == 0) {
            m_idle.notify_all();
        }
    }
    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, timeout, [this] { return m_running == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    uint32_t m_running = 0;
};

CScriptThreadCount& ScriptThreads() {
    static CScriptThreadCount count;
    return count;
}

}  // namespace

void CScriptStarts::Start(std::function<void()> request) {
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return;
    }
    JoinFinishedLocked();
    Running& running = *m_running.emplace_back(std::make_unique<Running>());
    ScriptThreads().Enter();
    try {
        running.thread.Start([&running, request = std::move(request)](std::stop_token) {
            try {
                request();
            } catch (const std::exception&) {
                // The engine could not take the command (it is stopping); the request is dropped.
            }
            running.finished.store(true, std::memory_order_release);
            ScriptThreads().Leave();
            return 0u;
        });
    } catch (...) {
        ScriptThreads().Leave();
        m_running.pop_back();
        throw;
    }
}

void CScriptStarts::JoinFinishedLocked() {
    // A finished thread only returns: joining it here is quick and needs nothing of this lock.
    m_running.remove_if([](const std::unique_ptr<Running>& running) {
        return running->finished.load(std::memory_order_acquire);
    });
}

void CScriptStarts::Close() {
    std::list<std::unique_ptr<Running>> running;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        running.swap(m_running);
    }
    // Destroying each one joins its thread, outside the lock.
}

bool WaitForScriptThreads(std::chrono::milliseconds timeout) {
    return ScriptThreads().WaitIdle(timeout);
}

}  // namespace zorvik
