#include "zorvik/pipeline/device/script_start.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "common/thread.h"
#include "zorvik/pipeline/device/device_io_listener.h"
#include "zorvik/pipeline/device/listener_holder.h"

namespace zorvik {

namespace {

// Counts the running script threads, so that their end can be awaited.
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
    bool WaitIdle(uint32_t timeoutMs) {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return m_running == 0; });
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

class CScriptStartThread : public CThread {
public:
    CScriptStartThread(std::string path, bool start) : m_path(std::move(path)), m_start(start) {
        ScriptThreads().Enter();
    }
    ~CScriptStartThread() override { ScriptThreads().Leave(); }

protected:
    const char* ThreadName() const override { return "zorvik-script"; }
    uint32_t Run() override {
        CDeviceIOListener* listener = Listener();
        if (!listener) {
            return 0;
        }
        try {
            if (m_start) {
                listener->StartScript(m_path);
            } else {
                listener->StopScript(m_path);
            }
        } catch (const std::exception&) {
            // The engine could not take the command (it is stopping); the request is dropped.
        }
        return 0;
    }

private:
    std::string m_path;
    bool m_start;
};

}  // namespace

void StartScriptThread(std::string path, bool start) {
    CRefPtr<CScriptStartThread> thread = MakeRef<CScriptStartThread>(std::move(path), start);
    thread->Start();
}

bool WaitForScriptThreads(uint32_t timeoutMs) {
    return ScriptThreads().WaitIdle(timeoutMs);
}

}  // namespace zorvik
