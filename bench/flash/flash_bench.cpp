// The Flash movies on the staged component (Ruffle in Qt WebEngine pages) through the engine's
// Flash map, driven from a worker thread as the engine thread drives them, while the main thread
// is the user-interface thread that runs the UI tasks and serves the pages:
// - the memory that the first movie and each further one add (this process and the web engine's
//   processes together, proportional set size), first, before the web engine is up;
// - drawFlashAnimItem's step (the player brought to the frame, its picture grabbed and
//   composited) at 640 x 480 and 1280 x 960, beside the composite alone in the same run;
// - the round trip of callFlashFunction (the traffic light's light(n));
// - the CPU that a playing movie, drawn 30 times a second, takes in all processes, beside the
//   same 30 frames a second without a movie.
// Times are wall time and the process's CPU over all threads.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaObject>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/ui_task.h"
#include "process_tree.h"
#include "zorvik/engine/flash/flash_movies.h"
#include "zorvik/engine/flash/picture_composite.h"
#include "zorvik/flash/flash_scheme.h"
#include "zorvik/flash/ruffle_host.h"

namespace zorvik {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kTrafficLight = ZORVIK_BENCH_ANIMATIONS_DIR "/flash_traffic_light/movie.swf";
const std::string kTicker = ZORVIK_BENCH_ANIMATIONS_DIR "/flash_ticker/movie.swf";
constexpr QRgb kBackground = 0xFF204060;

std::unique_ptr<IMovieHost> MakeStagedHost() {
    return std::make_unique<CRuffleHost>(QString(ZORVIK_BENCH_COMPONENT_DIR));
}

std::string LightRequest(int lamp) {
    return "<invoke name=\"light\" returntype=\"xml\"><arguments><number>" + std::to_string(lamp) +
           "</number></arguments></invoke>";
}

QImage Frame(int width, int height) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(kBackground);
    return frame;
}

// Draws the item until its picture changes the frame (the movie is up); false after 60 s.
bool WaitUntilDrawn(CFlashMovies& movies, uintptr_t item, int width, int height) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
        QImage frame = Frame(width, height);
        movies.Draw(item, frame);
        if (frame != Frame(width, height)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The movies the benchmarks share, loaded once and ended before the program ends.
class CSharedMovies {
public:
    CFlashMovies& Movies() { return m_movies; }
    // An item playing the traffic light at width x height that answers its function.
    uintptr_t TrafficLight(int width, int height) {
        const auto item = static_cast<uintptr_t>(width);
        if (!m_movies.Contains(item)) {
            m_movies.Load(item, kTrafficLight, width, height);
            const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
            while (Clock::now() < end && m_movies.Call(item, LightRequest(0))->empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            WaitUntilDrawn(m_movies, item, width, height);
        }
        return item;
    }

private:
    CFlashMovies m_movies{&MakeStagedHost, nullptr};
};

CSharedMovies* g_shared = nullptr;

// The first movie, then three more, each loaded and drawn; the memory each step adds. Runs first,
// while this process has not started the web engine yet.
void BM_FlashMovieMemory(benchmark::State& state) {
    for (auto _ : state) {
        CFlashMovies movies(&MakeStagedHost, nullptr);
        const ProcessTreeUse before = MeasureProcessTree();
        movies.Load(1, kTicker, 320, 240);
        if (!WaitUntilDrawn(movies, 1, 320, 240)) {
            state.SkipWithError("the first movie never showed");
            return;
        }
        const ProcessTreeUse first = MeasureProcessTree();
        for (uintptr_t item = 2; item <= 4; ++item) {
            movies.Load(item, kTicker, 320, 240);
            if (!WaitUntilDrawn(movies, item, 320, 240)) {
                state.SkipWithError("a further movie never showed");
                return;
            }
        }
        const ProcessTreeUse four = MeasureProcessTree();
        movies.Clear();
        state.counters["first_MB"] = static_cast<double>(first.pssKb - before.pssKb) / 1024;
        state.counters["further_MB"] = static_cast<double>(four.pssKb - first.pssKb) / 1024 / 3;
        state.counters["processes_1"] = first.processes - before.processes;
        state.counters["processes_4"] = four.processes - before.processes;
    }
}
BENCHMARK(BM_FlashMovieMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// drawFlashAnimItem's step over a frame of the movie's size.
void BM_DrawFlashMovie(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    const uintptr_t item = g_shared->TrafficLight(width, height);
    QImage frame = Frame(width, height);
    for (auto _ : state) {
        g_shared->Movies().Draw(item, frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_DrawFlashMovie)
    ->Arg(640)
    ->Arg(1280)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The reference: only the composite of the movie's picture, grabbed once, over the frame.
void BM_CompositeFlashPicture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    const uintptr_t item = g_shared->TrafficLight(width, height);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    g_shared->Movies().Draw(item, picture);
    QImage frame = Frame(width, height);
    for (auto _ : state) {
        CompositeOver(frame, picture);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_CompositeFlashPicture)
    ->Arg(640)
    ->Arg(1280)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// callFlashFunction's round trip: the request to the page, the movie's answer back.
void BM_CallFlashFunction(benchmark::State& state) {
    const uintptr_t item = g_shared->TrafficLight(640, 480);
    int lamp = 0;
    for (auto _ : state) {
        const std::optional<std::string> answer = g_shared->Movies().Call(item, LightRequest(lamp));
        if (!answer || answer->empty()) {
            state.SkipWithError("the movie did not answer");
            return;
        }
        lamp = (lamp + 1) % 3;
    }
}
BENCHMARK(BM_CallFlashFunction)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Three seconds at 30 frames a second, the ticker drawn into each (argument 1) or no movie (0):
// the CPU share of every process of the tree, in per cent of one core. The other benchmarks'
// movies are ended first.
void BM_PlayingFlashMovieCpu(benchmark::State& state) {
    const bool withMovie = state.range(0) != 0;
    g_shared->Movies().Clear();  // nothing else plays
    CFlashMovies movies(&MakeStagedHost, nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // ended pages settle
    if (withMovie) {
        movies.Load(1, kTicker, 640, 480);
        if (!WaitUntilDrawn(movies, 1, 640, 480)) {
            state.SkipWithError("the movie never showed");
            return;
        }
    }
    for (auto _ : state) {
        const ProcessTreeUse before = MeasureProcessTree();
        const Clock::time_point start = Clock::now();
        QImage frame = Frame(640, 480);
        for (int step = 1; step <= 90; ++step) {
            if (withMovie) {
                movies.Draw(1, frame);
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(33333) * step);
        }
        const ProcessTreeUse after = MeasureProcessTree();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["tree_cpu_percent"] = 100 * CpuSecondsBetween(before, after) / seconds;
    }
    movies.Clear();
}
BENCHMARK(BM_PlayingFlashMovieCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zorvik

// The benchmarks run on a worker, the engine thread, while the main thread serves the
// user-interface thread's tasks.
int main(int argc, char** argv) {
    using namespace zorvik;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PrepareFlashWebEngine();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SetUiTaskPoster([&application](std::function<void()> work) {
        QMetaObject::invokeMethod(&application, std::move(work), Qt::QueuedConnection);
    });
    std::thread engine([&application] {
        {
            CSharedMovies shared;
            g_shared = &shared;
            benchmark::RunSpecifiedBenchmarks();
            shared.Movies().Clear();
            g_shared = nullptr;
        }
        benchmark::Shutdown();
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    engine.join();
    SetUiTaskPoster({});
    return 0;
}
