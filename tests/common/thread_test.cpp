/*
 * Exercises the CThread wrapper, the stoppable pause and the singleton holder under real threads.
 * Work receives a stop token; a stop request ends a pause on that token, and Wait then makes the
 * result available through ExitCode. Long pauses of an hour make a lost stop request show up as a
 * hang or a wrong exit code. The holder tests count factory calls and living instances to prove
 * single creation and destruction.
 */
#include "common/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/singleton_holder.h"

namespace zorvik {

namespace {

using namespace std::chrono_literals;

TEST(ThreadTest, WaitReturnsAfterTheWorkWithItsResultAndTheThreadCarriesItsName) {
    CThread thread("zorvik-test");
    thread.Wait();  // never started: returns at once
    EXPECT_FALSE(thread.IsStarted());
    std::string name;
    thread.Start([&name](std::stop_token) {
        // Linux thread names take at most 15 characters and a terminating zero.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        return 42u;
    });
    // The work may already be over at this point, so IsStarted has to hold for a finished thread
    // too.
    EXPECT_TRUE(thread.IsStarted());
    // name is written by the other thread without a lock; reading it is in order only after this
    // wait.
    thread.Wait();
    thread.Wait();  // a second wait returns at once
    EXPECT_EQ(thread.ExitCode(), 42u);
    EXPECT_EQ(name, "zorvik-test");
}

// A work that pauses far longer than any test runs: only the stop request can end it.
uint32_t PauseForAnHour(std::stop_token stop) {
    // Exit code 1 means stopped, 2 means the hour ran out.
    return PauseUnlessStopped(stop, std::chrono::hours(1)) ? 1u : 2u;
}

TEST(ThreadTest, RequestStopEndsThePauseTheWorkWaitsIn) {
    CThread thread("zorvik-test");
    thread.Start(&PauseForAnHour);
    EXPECT_FALSE(thread.StopRequested());
    // The request may come before the work reaches its pause. The token remembers it, so the pause
    // then ends at once.
    thread.RequestStop();
    EXPECT_TRUE(thread.StopRequested());
    thread.Wait();
    EXPECT_EQ(thread.ExitCode(), 1u);  // the pause said it was stopped
}

TEST(ThreadTest, DestroyingTheThreadStopsItsWorkAndWaitsForIt) {
    // Declared outside the block so that it outlives the thread. It is true afterwards only if the
    // destructor both requested the stop and waited for the last steps of the work.
    std::atomic<bool> ended{false};
    {
        CThread thread("zorvik-test");
        thread.Start([&ended](std::stop_token stop) {
            PauseForAnHour(stop);
            ended = true;
            return 0u;
        });
    }
    EXPECT_TRUE(ended);
}

TEST(ThreadTest, WaitOnTheThreadItselfReturnsAtOnce) {
    CThread thread("zorvik-test");
    thread.Start([&thread](std::stop_token) {
        // A thread that waited for its own end would never finish, so this call must return
        // without waiting.
        thread.Wait();
        return 5u;
    });
    thread.Wait();
    EXPECT_EQ(thread.ExitCode(), 5u);
}

TEST(ThreadTest, PauseEndsAfterItsTimeWithoutAStopAndAtOnceWhenStopped) {
    std::stop_source source;
    EXPECT_FALSE(PauseUnlessStopped(source.get_token(), 1ms));
    source.request_stop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(PauseUnlessStopped(source.get_token(), std::chrono::hours(1)));
    // The bound is loose to suit a busy machine, yet far below the hour a missed stop would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1min);
}

class Counted {
public:
    // Keeps a reference, so the counter must outlive every instance, including the one the holder
    // destroys.
    explicit Counted(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() { --m_alive; }

private:
    std::atomic<int>& m_alive;
};

TEST(SingletonHolderTest, ConcurrentCreatesMakeOneInstanceDestroyedWithTheHolder) {
    std::atomic<int> alive{0};
    std::atomic<int> factoryCalls{0};
    {
        CSingletonHolder<Counted> holder;
        EXPECT_FALSE(holder.IsCreated());
        EXPECT_EQ(holder.Get(), nullptr);
        // Holds all eight threads back until they are released together, which makes their Create
        // calls compete.
        std::latch go(1);
        std::vector<std::thread> threads;
        std::atomic<int> sawInstance{0};
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                go.wait();
                holder.Create([&] {
                    ++factoryCalls;
                    return std::make_unique<Counted>(alive);
                });
                // Whichever thread ran the factory, each must find the instance once its own
                // Create has returned.
                sawInstance += holder.Get() != nullptr;
            });
        }
        go.count_down();
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(sawInstance.load(), 8);
        EXPECT_EQ(factoryCalls.load(), 1);
        EXPECT_EQ(alive.load(), 1);
    }
    EXPECT_EQ(alive.load(), 0);
}

TEST(SingletonHolderTest, AFailedFactoryLeavesTheHolderEmptyForTheNextTry) {
    CSingletonHolder<int> holder;
    // The exception reaches the caller and the attempt does not count as a creation, so the second
    // factory runs and its 7 is kept.
    EXPECT_THROW(holder.Create([]() -> std::unique_ptr<int> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_FALSE(holder.IsCreated());
    holder.Create([] { return std::make_unique<int>(7); });
    ASSERT_TRUE(holder.IsCreated());
    EXPECT_EQ(*holder.Get(), 7);
}

}  // namespace

}  // namespace zorvik
