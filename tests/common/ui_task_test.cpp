#include "common/ui_task.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/event.h"

namespace zorvik {

namespace {

// A stand-in for the UI thread's message queue: the poster queues, the test's "UI thread"
// delivers each message to the runner when it chooses.
struct MessageQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<CUiTask*> messages;

    void Post(CUiTask* task) {
        std::lock_guard lock(mutex);
        messages.push_back(task);
        posted.notify_all();
    }
    CUiTask* Take() {
        std::unique_lock lock(mutex);
        posted.wait(lock, [&] { return !messages.empty(); });
        CUiTask* task = messages.front();
        messages.pop_front();
        return task;
    }
    size_t Size() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

MessageQueue* g_queue = nullptr;
void PostToQueue(CUiTask* task) {
    g_queue->Post(task);
}

class RecordingTask : public CUiTask {
public:
    explicit RecordingTask(bool fail = false) : m_fail(fail) {}
    void Execute() override {
        ranOn = std::this_thread::get_id();
        if (m_fail) {
            throw std::runtime_error("task failed");
        }
    }
    std::thread::id ranOn;

private:
    bool m_fail;
};

class UiTaskTest : public ::testing::Test {
protected:
    UiTaskTest() { g_queue = &queue; }
    ~UiTaskTest() override { g_queue = nullptr; }
    MessageQueue queue;
    CUiTaskRunner runner;
};

TEST_F(UiTaskTest, TaskRunsOnTheUiThreadAndReleasesTheWorkerEvenWhenItThrows) {
    runner.SetPoster(&PostToQueue);
    for (bool fail : {false, true}) {
        RecordingTask task(fail);
        std::thread ui([&] { runner.Execute(queue.Take()); });
        runner.Run(task);
        EXPECT_EQ(task.ranOn, ui.get_id());
        ui.join();
    }
}

TEST_F(UiTaskTest, WithoutPosterTheTaskIsNotRun) {
    RecordingTask task;
    runner.Run(task);
    EXPECT_EQ(task.ranOn, std::thread::id());
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(UiTaskTest, AbortReleasesAWaitingWorkerAndLaterRunsReturnAtOnce) {
    runner.SetPoster(&PostToQueue);
    CEvent workerDone(true);
    std::thread worker([&] {
        RecordingTask task;
        runner.Run(task);  // the UI thread never gets to it
        workerDone.Set();
    });
    CUiTask* stale = queue.Take();
    EXPECT_FALSE(workerDone.Wait(20));
    runner.Abort();
    EXPECT_TRUE(workerDone.Wait(60000));
    worker.join();
    runner.Execute(stale);  // the late message finds its task gone and does nothing

    RecordingTask later;
    runner.Run(later);
    EXPECT_EQ(later.ranOn, std::thread::id());
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(UiTaskFacadeTest, RunOnUiThreadAfterAbortUiTasksReturnsAtOnce) {
    MessageQueue queue;
    g_queue = &queue;
    SetUiTaskPoster(&PostToQueue);
    {
        RecordingTask task;
        std::thread ui([&] { ExecuteUiTask(queue.Take()); });
        RunOnUiThread(task);
        ui.join();
        EXPECT_NE(task.ranOn, std::thread::id());
    }
    AbortUiTasks();
    RecordingTask task;
    RunOnUiThread(task);
    EXPECT_EQ(task.ranOn, std::thread::id());
    g_queue = nullptr;
}

}  // namespace

}  // namespace zorvik
