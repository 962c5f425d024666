#include "common/ui_task.h"

#include <exception>

namespace zorvik {

void CUiTaskRunner::SetPoster(UiTaskPoster poster) {
    std::lock_guard lock(m_mutex);
    m_poster = poster;
}

void CUiTaskRunner::Run(CUiTask& task) {
    std::unique_lock lock(m_mutex);
    if (!m_poster || m_aborted) {
        return;
    }
    UiTaskPoster poster = m_poster;
    task.m_done = false;
    m_waiting.insert(&task);
    lock.unlock();
    poster(&task);
    lock.lock();
    // After an abort the task may still be executing on the UI thread: it lives on this stack,
    // so wait for that to finish, but never for a task that has not started.
    m_changed.wait(lock, [&] { return task.m_done || (m_aborted && m_running != &task); });
    m_waiting.erase(&task);
}

void CUiTaskRunner::Execute(CUiTask* task) {
    {
        std::lock_guard lock(m_mutex);
        if (m_aborted || !m_waiting.contains(task)) {
            return;
        }
        m_running = task;
    }
    try {
        task->Execute();
    } catch (...) {
        // A task reports failure through its own fields only.
    }
    std::lock_guard lock(m_mutex);
    m_running = nullptr;
    task->m_done = true;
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
    ProgramUiTasks().SetPoster(poster);
}
void RunOnUiThread(CUiTask& task) {
    ProgramUiTasks().Run(task);
}
void ExecuteUiTask(CUiTask* task) {
    ProgramUiTasks().Execute(task);
}
void AbortUiTasks() {
    ProgramUiTasks().Abort();
}

}  // namespace zorvik
