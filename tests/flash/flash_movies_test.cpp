// The engine's Flash movies with real players: the engine's side runs on a thread of its own and
// waits in UI tasks, which this test's main thread (the user-interface thread) executes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "common/ui_task.h"
#include "tests/flash/flash_test_support.h"
#include "zorvik/engine/flash/flash_movies.h"
#include "zorvik/flash/ruffle_component.h"
#include "zorvik/flash/ruffle_host.h"

namespace zorvik {

namespace {

using flashtest::Describe;
using flashtest::PixelAt;
using flashtest::WaitFor;

constexpr uint32_t kBackground = 0xFF204060;

void PostToThisThread(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<IMovieHost> MakeStagedHost() {
    return std::make_unique<CRuffleHost>(flashtest::StagedComponent());
}
std::unique_ptr<IMovieHost> MakeHostWithoutComponent() {
    return std::make_unique<CRuffleHost>(std::nullopt);
}

std::atomic<int> g_installRequests{0};
void CountInstallRequest() {
    ++g_installRequests;
}

// The expected source-over result of the movie's red at alpha 128 over kBackground.
uint32_t RedOverBackground() {
    auto over = [](uint32_t source, uint32_t target) {
        return source + (target * 127 + 127) / 255;
    };
    return 0xFF000000 | over(0x80, 0x20) << 16 | over(0, 0x40) << 8 | over(0, 0x60);
}

class FlashMovies : public testing::Test {
protected:
    void SetUp() override {
        flashtest::EnsureApplication();
        SetUiTaskPoster(&PostToThisThread);
        g_installRequests = 0;
    }
    void TearDown() override { SetUiTaskPoster({}); }

    // Runs `work` on an engine thread while this thread serves the UI tasks.
    void OnEngineThread(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread engine([&] {
            work();
            done = true;
        });
        const bool finished = WaitFor([&] { return done.load(); }, 120);
        engine.join();
        ASSERT_TRUE(finished);
    }
    QImage Frame(int width, int height) {
        QImage frame(width, height, QImage::Format_RGB32);
        frame.fill(kBackground);
        return frame;
    }
    // Draws the item over fresh frames until `check` accepts one; the last frame.
    QImage DrawUntil(CFlashMovies& movies, uintptr_t item, QSize size,
                     const std::function<bool(const QImage&)>& check) {
        QImage frame;
        WaitFor([&] {
            frame = Frame(size.width(), size.height());
            bool drawn = false;
            OnEngineThread([&] { drawn = movies.Draw(item, frame); });
            return drawn && check(frame);
        });
        return frame;
    }
};

TEST_F(FlashMovies, AMovieIsCompositedOverTheFrameAtTheFramesSizeAndAnswersCalls) {
    CFlashMovies movies(&MakeStagedHost, &CountInstallRequest);
    OnEngineThread([&] { movies.Load(1, flashtest::SignalMovie(), 320, 240); });
    ASSERT_TRUE(movies.Contains(1));

    const uint32_t redOver = RedOverBackground();
    QImage frame = DrawUntil(movies, 1, {320, 240},
                             [&](const QImage& f) { return PixelAt(f, 40, 60) == redOver; });
    EXPECT_EQ(PixelAt(frame, 40, 60), redOver) << Describe(PixelAt(frame, 40, 60));
    EXPECT_EQ(PixelAt(frame, 240, 60), kBackground) << "transparent parts leave the frame";

    std::optional<std::string> answer;
    ASSERT_TRUE(WaitFor([&] {
        OnEngineThread([&] {
            answer =
                movies.Call(1,
                            "<invoke name=\"show\" returntype=\"xml\"><arguments><string>x</string>"
                            "</arguments></invoke>");
        });
        return answer && !answer->empty();
    }));
    EXPECT_EQ(*answer, "<string>shown x</string>");
    frame = DrawUntil(movies, 1, {320, 240},
                      [](const QImage& f) { return PixelAt(f, 240, 60) == 0xFF00FF00; });
    EXPECT_EQ(PixelAt(frame, 240, 60), 0xFF00FF00u);
    OnEngineThread([&] {
        answer = movies.Call(1, "<invoke name=\"nosuch\" returntype=\"xml\"><arguments/></invoke>");
    });
    EXPECT_EQ(answer, std::optional<std::string>(""));
    OnEngineThread([&] { answer = movies.Call(2, "<invoke name=\"show\"/>"); });
    EXPECT_EQ(answer, std::nullopt) << "an item without a movie";

    // A new frame size: the player is brought to it before its picture is taken.
    frame = DrawUntil(movies, 1, {200, 100}, [&](const QImage& f) {
        return PixelAt(f, 95, 50) == redOver && PixelAt(f, 105, 80) == kBackground;
    });
    EXPECT_EQ(PixelAt(frame, 95, 50), redOver) << Describe(PixelAt(frame, 95, 50));
    EXPECT_EQ(PixelAt(frame, 105, 80), kBackground) << Describe(PixelAt(frame, 105, 80));

    // Loading the same item again keeps the first movie; unloading forgets it.
    OnEngineThread([&] { movies.Load(1, "/no/such/movie.swf", 320, 240); });
    EXPECT_EQ(movies.Count(), 1u);
    bool unloaded = false, again = true;
    OnEngineThread([&] {
        unloaded = movies.Unload(1);
        again = movies.Unload(1);
    });
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(again);
    EXPECT_FALSE(movies.Contains(1));
    EXPECT_EQ(g_installRequests, 0);
}

// A script calls the movie's function on every frame from the moment it loads it, while the page
// is still coming up: each call that fails does so without running into the time limit (which
// would hold the page up for as long), the movie answers once it is up, and what the call changed
// shows in the pictures drawn next.
TEST_F(FlashMovies, CallsFromTheLoadOnFailWithoutStallingUntilTheMovieAnswers) {
    using Clock = std::chrono::steady_clock;
    CFlashMovies movies(&MakeStagedHost, &CountInstallRequest);
    const std::string show =
        "<invoke name=\"show\" returntype=\"xml\"><arguments><string>x</string></arguments>"
        "</invoke>";
    std::optional<std::string> answer;
    Clock::duration longestFailure{};
    int failures = 0;
    QImage before;
    OnEngineThread([&] {
        movies.Load(1, flashtest::SignalMovie(), 320, 240);
        const Clock::time_point end = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < end) {
            before = Frame(320, 240);
            movies.Draw(1, before);
            const Clock::time_point start = Clock::now();
            answer = movies.Call(1, show);
            if (!answer || !answer->empty()) {
                return;
            }
            longestFailure = std::max(longestFailure, Clock::now() - start);
            ++failures;
        }
    });
    ASSERT_EQ(answer, std::optional<std::string>("<string>shown x</string>"))
        << failures << " failed calls";
    EXPECT_LT(longestFailure, kFlashCallTimeout)
        << "a call waited for the whole limit (" << failures << " failed calls)";
    EXPECT_EQ(PixelAt(before, 240, 60), kBackground) << "the flag was hidden before the call";
    const QImage after = DrawUntil(
        movies, 1, {320, 240}, [](const QImage& f) { return PixelAt(f, 240, 60) == 0xFF00FF00; });
    EXPECT_EQ(PixelAt(after, 240, 60), 0xFF00FF00u) << Describe(PixelAt(after, 240, 60));
    OnEngineThread([&] { movies.Clear(); });
}

TEST_F(FlashMovies, ClearEndsEveryPlayerAndDestroyAllKeepsTheEntries) {
    CFlashMovies movies(&MakeStagedHost, &CountInstallRequest);
    OnEngineThread([&] {
        movies.Load(1, flashtest::SignalMovie(), 160, 120);
        movies.Load(2, flashtest::SignalMovie(), 160, 120);
    });
    DrawUntil(movies, 2, {160, 120},
              [&](const QImage& f) { return PixelAt(f, 40, 60) == RedOverBackground(); });

    movies.DestroyAll();  // shut-down: on this (the user-interface) thread, directly
    EXPECT_EQ(movies.Count(), 2u);
    QImage frame = Frame(160, 120);
    bool drawn = false;
    OnEngineThread([&] { drawn = movies.Draw(2, frame); });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(frame, Frame(160, 120)) << "a destroyed player draws nothing";

    OnEngineThread([&] { movies.Clear(); });
    EXPECT_EQ(movies.Count(), 0u);
}

TEST_F(FlashMovies, WithoutTheComponentTheInstallationIsAskedForAndNothingIsDrawn) {
    CFlashMovies movies(&MakeHostWithoutComponent, &CountInstallRequest);
    OnEngineThread([&] { movies.Load(7, flashtest::SignalMovie(), 160, 120); });
    EXPECT_EQ(g_installRequests, 1);
    EXPECT_TRUE(movies.Contains(7));
    OnEngineThread([&] { movies.Load(7, flashtest::SignalMovie(), 160, 120); });
    EXPECT_EQ(g_installRequests, 1) << "the item was loaded already";

    // Draws over some frames, serving events between them: the frame stays as it was.
    for (int i = 0; i < 5; ++i) {
        QImage frame = Frame(160, 120);
        OnEngineThread([&] { EXPECT_TRUE(movies.Draw(7, frame)); });
        EXPECT_EQ(frame, Frame(160, 120));
        WaitFor([] { return false; }, 0);
    }
    std::optional<std::string> answer;
    OnEngineThread([&] { answer = movies.Call(7, "<invoke name=\"show\"/>"); });
    EXPECT_EQ(answer, std::optional<std::string>(""));
}

}  // namespace

}  // namespace zorvik
