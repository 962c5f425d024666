// UI tasks: a worker thread hands a piece of work to the user-interface thread and waits for it,
// unless shut-down has begun (AbortUiTasks), which releases every waiting worker.
//
// Wiring: the main window registers a poster with SetUiTaskPoster; the poster posts message
// kUiTaskMessage (WM_USER+107) carrying the task pointer to the main window, whose handler calls
// ExecuteUiTask(task) on the UI thread. RunOnUiThread must never be called on the UI thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace zorvik {

inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kUiTaskMessage = kWmUser + 107;

// A task usually lives on the stack of the worker that runs it.
class CUiTask {
public:
    CUiTask() = default;
    virtual ~CUiTask() = default;
    CUiTask(const CUiTask&) = delete;
    CUiTask& operator=(const CUiTask&) = delete;

    // Runs on the UI thread; an exception it throws is swallowed.
    virtual void Execute() = 0;

private:
    friend class CUiTaskRunner;
    bool m_done = false;
};

using UiTaskPoster = void (*)(CUiTask* task);

// The state behind the facade functions below; one per program, tests make their own.
class CUiTaskRunner {
public:
    void SetPoster(UiTaskPoster poster);
    // Posts the task and waits until the UI thread has executed it or tasks are aborted. Without
    // a poster, or once aborted, returns at once and the task is never run.
    void Run(CUiTask& task);
    // On the UI thread: executes a task that a worker is still waiting for. A task whose worker
    // already gave up (aborted) is ignored, so a late message never touches a finished stack.
    void Execute(CUiTask* task);
    // Releases every waiting worker now and every later Run at once. Never undone.
    void Abort();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    UiTaskPoster m_poster = nullptr;
    bool m_aborted = false;
    std::set<CUiTask*> m_waiting;  // tasks whose worker waits in Run
    CUiTask* m_running = nullptr;  // the task the UI thread is executing now
};

void SetUiTaskPoster(UiTaskPoster poster);
void RunOnUiThread(CUiTask& task);
void ExecuteUiTask(CUiTask* task);
void AbortUiTasks();

}  // namespace zorvik
