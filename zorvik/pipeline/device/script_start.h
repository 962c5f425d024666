// CScriptStarts: the short-lived threads behind StartScriptAsync ("zorvik-script"), each running
// one script start or stop. The listener owns them; a thread that has finished is joined at the
// next start, the rest when the listener stops.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "common/thread.h"

namespace zorvik {

class CScriptStarts {
public:
    CScriptStarts() = default;
    // Joins every script thread.
    ~CScriptStarts() { Close(); }
    CScriptStarts(const CScriptStarts&) = delete;
    CScriptStarts& operator=(const CScriptStarts&) = delete;

    // Runs `request` on a new thread and returns at once; after Close the request is dropped. An
    // exception the request throws ends its thread quietly. Throws CGLE when the thread cannot be
    // created.
    void Start(std::function<void()> request);
    // Waits for every script thread and drops later requests.
    void Close();

private:
    struct Running {
        CThread thread{"zorvik-script"};
        std::atomic<bool> finished{false};
    };
    void JoinFinishedLocked();

    std::mutex m_mutex;
    bool m_closed = false;
    std::list<std::unique_ptr<Running>> m_running;
};

// Waits until no script thread of the program runs any more (or `timeout` has passed); true
// when none runs.
bool WaitForScriptThreads(std::chrono::milliseconds timeout);

}  // namespace zorvik
