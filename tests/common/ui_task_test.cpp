#include "common/ui_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zorvik {

namespace {

using namespace std::chrono_literals;

// True when `done` became ready within `limit`.
bool ReadyWithin(const std::future<void>& done, std::chrono::milliseconds limit) {
    return done.wait_for(limit) == std::future_status::ready;
}

// A stand-in for the UI thread's event queue: the poster queues, the test's "UI thread" runs
// each posted piece of work when it chooses.
struct MessageQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> messages;

    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex);
        messages.push_back(std::move(work));
        posted.notify_all();
    }
    std::function<void()> Take() {
        std::unique_lock lock(mutex);
        posted.wait(lock, [&] { return !messages.empty(); });
        std::function<void()> work = std::move(messages.front());
        messages.pop_front();
        return work;
    }
    size_t Size() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

MessageQueue* g_queue = nullptr;
void PostToQueue(std::function<void()> work) {
    g_queue->Post(std::move(work));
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
        std::thread ui([&] { queue.Take()(); });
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
    std::promise<void> workerDone;
    const std::future<void> workerDoneSeen = workerDone.get_future();
    std::thread worker([&] {
        RecordingTask task;
        runner.Run(task);  // the UI thread never gets to it
        workerDone.set_value();
    });
    const std::function<void()> stale = queue.Take();
    EXPECT_FALSE(ReadyWithin(workerDoneSeen, 20ms));
    runner.Abort();
    EXPECT_TRUE(ReadyWithin(workerDoneSeen, 60s));
    worker.join();
    stale();  // the late delivery finds its task gone and does nothing

    RecordingTask later;
    runner.Run(later);
    EXPECT_EQ(later.ranOn, std::thread::id());
    EXPECT_EQ(queue.Size(), 0u);
}

// The work lives on the worker's stack: an abort while the UI thread runs it keeps the worker
// waiting until it is over, and the worker then sees what the work did.
TEST_F(UiTaskTest, AnAbortDuringTheWorkReleasesTheWorkerOnlyWhenTheWorkIsOver) {
    runner.SetPoster(&PostToQueue);
    std::latch started(1), finish(1);
    std::promise<void> workerDone;
    const std::future<void> workerDoneSeen = workerDone.get_future();
    std::thread worker([&] {
        int result = 0;
        runner.Run([&] {
            started.count_down();
            finish.wait();
            result = 42;
        });
        EXPECT_EQ(result, 42);
        workerDone.set_value();
    });
    std::thread ui([&] { queue.Take()(); });
    started.wait();
    runner.Abort();
    EXPECT_FALSE(ReadyWithin(workerDoneSeen, 20ms)) << "released while its work still ran";
    finish.count_down();
    EXPECT_TRUE(ReadyWithin(workerDoneSeen, 60s));
    worker.join();
    ui.join();
}

TEST(UiTaskFacadeTest, RunOnUiThreadAfterAbortUiTasksReturnsAtOnce) {
    MessageQueue queue;
    g_queue = &queue;
    SetUiTaskPoster(&PostToQueue);
    {
        RecordingTask task;
        std::thread ui([&] { queue.Take()(); });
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
