// The poller's life: started by the first request, kept running by requests, ended one quiet
// cycle after the last; requests never wait for the query; the text outlives the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/media/poll_wait.h"
#include "zorvik/media/player_poller.h"

namespace {

using namespace std::chrono_literals;
using mediatest::Eventually;
using zorvik::CPlayerPoller;

// A query whose answer the test sets, and that can be held inside the query.
struct ScriptedQuery {
    std::mutex mutex;
    std::condition_variable changed;
    QString answer;
    bool held = false;
    int inside = 0;
    std::atomic<int> calls{0};

    QString operator()() {
        std::unique_lock lock(mutex);
        ++calls;
        ++inside;
        changed.notify_all();
        changed.wait(lock, [this] { return !held; });
        --inside;
        return answer;
    }
    void Set(const QString& text) {
        std::lock_guard lock(mutex);
        answer = text;
    }
    void Hold(bool hold) {
        std::lock_guard lock(mutex);
        held = hold;
        changed.notify_all();
    }
    bool Inside() {
        std::lock_guard lock(mutex);
        return inside > 0;
    }
};

TEST(PlayerPoller, FirstRequestStartsItAndSeesWhatTheLastRunLeftBehind) {
    ScriptedQuery query;
    query.Set(QStringLiteral("Artist - Title - Player"));
    CPlayerPoller poller([&] { return query(); }, 20ms);
    EXPECT_FALSE(poller.Running());
    poller.Request();
    EXPECT_TRUE(poller.Running());
    EXPECT_TRUE(
        Eventually([&] { return poller.Text() == QLatin1String("Artist - Title - Player"); }));

    // Without requests the run ends after one quiet cycle; the text stays.
    EXPECT_TRUE(Eventually([&] { return !poller.Running(); }));
    EXPECT_EQ(poller.Text(), QLatin1String("Artist - Title - Player"));
    const int callsWhenStopped = query.calls.load();

    // A new run starts with the next request; its first answer replaces the kept text.
    query.Set(QString());
    poller.Request();
    EXPECT_TRUE(Eventually([&] { return poller.Text().isEmpty(); }));
    EXPECT_GT(query.calls.load(), callsWhenStopped);
}

TEST(PlayerPoller, RequestsEachCycleKeepItRunning) {
    ScriptedQuery query;
    CPlayerPoller poller([&] { return query(); }, 200ms);
    poller.Request();
    while (poller.Cycles() < 8) {
        poller.Request();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(poller.Runs(), 1u);
    EXPECT_TRUE(Eventually([&] { return !poller.Running(); }));
    poller.Request();
    EXPECT_EQ(poller.Runs(), 2u);
}

TEST(PlayerPoller, RequestsNeverWaitForAQueryThatHangs) {
    ScriptedQuery query;
    query.Set(QStringLiteral("first"));
    CPlayerPoller poller([&] { return query(); }, 10ms);
    poller.Request();
    ASSERT_TRUE(Eventually([&] { return poller.Text() == QLatin1String("first"); }));
    query.Hold(true);
    ASSERT_TRUE(Eventually([&] {
        poller.Request();
        return query.Inside();
    }));
    // The query is held: requests go on, each returns at once with the kept text.
    for (int i = 0; i < 100; ++i) {
        poller.Request();
        EXPECT_EQ(poller.Text(), QLatin1String("first"));
    }
    query.Set(QStringLiteral("second"));
    query.Hold(false);
    EXPECT_TRUE(Eventually([&] {
        poller.Request();
        return poller.Text() == QLatin1String("second");
    }));
}

TEST(PlayerPoller, ManyThreadsRequestingStartOneRunAtATime) {
    ScriptedQuery query;
    std::atomic<int> concurrent{0}, most{0};
    CPlayerPoller poller(
        [&] {
            const int now = ++concurrent;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            QString text = query();
            --concurrent;
            return text;
        },
        1ms);
    std::vector<std::jthread> askers;
    for (int t = 0; t < 4; ++t) {
        askers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                poller.Request();
                (void)poller.Text();
                if (i % 50 == 0) {
                    std::this_thread::sleep_for(5ms);  // lets runs end and new ones start
                }
            }
        });
    }
    askers.clear();
    // The run the requests started queries at least once, however late its thread got going.
    EXPECT_TRUE(Eventually([&] { return most.load() >= 1; }));
    EXPECT_EQ(most.load(), 1);
    EXPECT_TRUE(Eventually([&] { return !poller.Running(); }));
}

TEST(PlayerPoller, DestroyingItWakesARunFromItsPause) {
    ScriptedQuery query;
    auto poller = std::make_unique<CPlayerPoller>([&] { return query(); }, 1h);
    poller->Request();
    ASSERT_TRUE(Eventually([&] { return poller->Cycles() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    poller.reset();  // would wait an hour if the pause were not woken
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
}

}  // namespace
