#include "common/ui_task.h"

#include <exception>
#include <utility>

namespace zorvik {

// Shared by the waiting worker and the work it posted, so that a late delivery finds out that
// the worker is gone.
struct CUiTaskRunner::Ticket {
    const std::function<void()>* work;  // on the worker's stack; null once it stopped waiting
    bool running = false;
    bool done = false;
};

void CUiTaskRunner::SetPoster(UiTaskPoster poster) {
    std::lock_guard lock(m_mutex);
    m_poster = std::move(poster);
}

void CUiTaskRunner::Run(const std::function<void()>& work) {
    std::unique_lock lock(m_mutex);
    if (!m_poster || m_aborted) {
        return;
    }
    const UiTaskPoster poster = m_poster;
    const auto ticket = std::make_shared<Ticket>(Ticket{&work});
    lock.unlock();
    poster([this, ticket] { Execute(*ticket); });
    lock.lock();
    // After an abort the work may still be running on the UI thread: it lives on this stack, so
    // wait for that to finish, but never for work that has not started.
    m_changed.wait(lock, [&] { return ticket->done || (m_aborted && !ticket->running); });
    ticket->work = nullptr;
}

void CUiTaskRunner::Execute(Ticket& ticket) {
    {
        std::lock_guard lock(m_mutex);
        if (m_aborted || !ticket.work) {
            return;
        }
        ticket.running = true;
    }
    try {
        (*ticket.work)();
    } catch (...) {
        // A task reports failure through its own state only.
    }
    std::lock_guard lock(m_mutex);
    ticket.running = false;
    ticket.done = true;
    m_changed.notify_all();
}

void CUiTaskRunner::Abort() {
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    m_changed.notify_all();
}

namespace {
// Never destroyed: workers may still return from RunOnUiThread while the program exits.
CUiTaskRunner& ProgramUiTasks() {
    static CUiTaskRunner* runner = new CUiTaskRunner;
    return *runner;
}
}  // namespace

void SetUiTaskPoster(UiTaskPoster poster) {
    ProgramUiTasks().SetPoster(std::move(poster));
}
void RunOnUiThread(const std::function<void()>& work) {
    ProgramUiTasks().Run(work);
}
void RunOnUiThread(CUiTask& task) {
    ProgramUiTasks().Run(task);
}
void AbortUiTasks() {
    ProgramUiTasks().Abort();
}

}  // namespace zorvik
