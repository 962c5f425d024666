// UI tasks: a worker thread hands a piece of work to the user-interface thread and waits for it,
// unless shut-down has begun (AbortUiTasks), which releases every waiting worker.
//
// Wiring: the main window registers a poster with SetUiTaskPoster; the poster queues the work
// it is given on the UI thread (behind the messages posted to the main window before it), which
// runs it there. RunOnUiThread must never be called on the UI thread: it would wait for work that
// only that thread can run.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zorvik {

// A piece of work for the UI thread with state of its own; it usually lives on the stack of the
// worker that runs it.
class CUiTask {
public:
    CUiTask() = default;
    virtual ~CUiTask() = default;
    CUiTask(const CUiTask&) = delete;
    CUiTask& operator=(const CUiTask&) = delete;

    // Runs on the UI thread; an exception it throws is swallowed.
    virtual void Execute() = 0;
};

// Queues `work` to run on the UI thread; `work` may also be destroyed without having run (its
// receiver is gone), which releases its worker only at the abort.
using UiTaskPoster = std::function<void(std::function<void()> work)>;

// The state behind the facade functions below; one per program, tests make their own.
class CUiTaskRunner {
public:
    void SetPoster(UiTaskPoster poster);
    // Posts `work` and waits until the UI thread has run it or tasks are aborted. Without a
    // poster, or once aborted, returns at once and the work is never run. An exception of the
    // work is swallowed: a task reports failure through its own state only.
    void Run(const std::function<void()>& work);
    void Run(CUiTask& task) {
        Run([&task] { task.Execute(); });
    }
    // Releases every waiting worker now and every later Run at once. Never undone.
    void Abort();

private:
    struct Ticket;
    // On the UI thread (ExecuteUiTask): runs the work of a worker that is still waiting. Work
    // whose worker already gave up (aborted) is skipped, so a late delivery never touches a
    // finished stack.
    void Execute(Ticket& ticket);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    UiTaskPoster m_poster;
    bool m_aborted = false;
};

void SetUiTaskPoster(UiTaskPoster poster);
void RunOnUiThread(const std::function<void()>& work);
void RunOnUiThread(CUiTask& task);
void AbortUiTasks();

}  // namespace zorvik
