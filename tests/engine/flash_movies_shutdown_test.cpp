// The engine's Flash movies at shut-down: the user-interface thread ends every player
// (DestroyAll) while the engine thread, whose UI tasks no longer run, releases the world (Clear).
// Players of the test's own stand in for the web pages; ending one takes a while, which is when
// the engine thread's Clear comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/ui_task.h"
#include "zorvik/engine/flash/flash_movies.h"

namespace zorvik {

namespace {

std::atomic<int> g_livePlayers{0};
std::atomic<int> g_endedPlayers{0};

// Set while the first player ends, until the engine thread's Clear has returned (or a while has
// passed: a Clear that waits for DestroyAll never returns meanwhile).
struct ClearWindow {
    std::mutex mutex;
    std::condition_variable changed;
    bool ending = false;
    bool cleared = false;
} g_window;

class CSlowPlayer final : public IMovieHost {
public:
    CSlowPlayer() { ++g_livePlayers; }
    ~CSlowPlayer() override {
        std::unique_lock lock(g_window.mutex);
        if (g_endedPlayers == 0) {
            g_window.ending = true;
            g_window.changed.notify_all();
            g_window.changed.wait_for(lock, std::chrono::milliseconds(300),
                                      [] { return g_window.cleared; });
        }
        ++g_endedPlayers;
        --g_livePlayers;
    }
    int32_t Version() const override { return 32 << 16; }
    void Create(int, int) override {}
    void Resize(int, int) override {}
    void LoadMovie(const std::string&) override {}
    QImage Grab() override { return {}; }
    void CallFunction(const std::string&, MovieCallAnswer answered) override { answered({}); }
};

std::unique_ptr<IMovieHost> MakeSlowPlayer() {
    return std::make_unique<CSlowPlayer>();
}

TEST(FlashMoviesShutdown, EveryPlayerEndsOnceWhenTheWorldIsReleasedDuringDestroyAll) {
    constexpr int kMovies = 6;
    CFlashMovies movies(&MakeSlowPlayer, nullptr);
    // Loading: the UI tasks run at once on this thread.
    SetUiTaskPoster([](std::function<void()> work) { work(); });
    for (int item = 1; item <= kMovies; ++item) {
        movies.Load(static_cast<uintptr_t>(item), "movie.swf", 160, 120);
    }
    ASSERT_EQ(g_livePlayers, kMovies);
    // Shut-down has begun: UI tasks no longer run.
    SetUiTaskPoster({});

    std::thread engine([&] {
        {
            std::unique_lock lock(g_window.mutex);
            g_window.changed.wait(lock, [] { return g_window.ending; });
        }
        movies.Clear();
        std::lock_guard lock(g_window.mutex);
        g_window.cleared = true;
        g_window.changed.notify_all();
    });
    movies.DestroyAll();  // this thread is the user-interface thread
    engine.join();

    EXPECT_EQ(movies.Count(), 0u);
    EXPECT_EQ(g_endedPlayers, kMovies);
    EXPECT_EQ(g_livePlayers, 0) << "players left alive (or ended twice)";
}

}  // namespace

}  // namespace zorvik
