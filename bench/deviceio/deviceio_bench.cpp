// Frames per second that a video application receives through velmorad, with the program's
// device I/O attached: processing off (the daemon hands the camera frames through) against
// processing on with every filter off (each frame goes to the program's reader, through the frame
// processor and back before the daemon delivers it). A file camera runs faster than either path
// can take its frames, so the difference of the times per frame is what the round trip
// through the program adds to each frame.
//
//   build/bench/deviceio/deviceio_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_wire.h"
#include "frame/y4m.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/script_start.h"
#include "zorvik/pipeline/frame_engine.h"

extern char** environ;

namespace zorvik {

namespace {

// An engine with a script running that draws nothing: the picture goes back as it came.
class CPassThroughEngine final : public IFrameEngine {
public:
    bool IsActive() override { return m_scriptRunning.load(std::memory_order_relaxed); }
    void DrawFrame(uint32_t, const TrackingInfo&, uint8_t* picture, uint8_t* output,
                   const FrameFormat& format) override {
        if (output != picture) {
            std::memcpy(output, picture, format.length);
        }
    }
    uint32_t AddReader() override { return 0; }
    void RemoveReader(uint32_t) override {}
    void LoadScript(const std::string&) override { m_scriptRunning = true; }
    void ShutdownScript(const std::string&) override { m_scriptRunning = false; }

private:
    std::atomic<bool> m_scriptRunning{false};
};
CPassThroughEngine g_engine;

// A short looped video of `width` x `height` in the benchmark's folder: a file camera costs
// the daemon one read per frame, far less than either path measured (the synthetic camera draws
// a whole scene per frame).
std::string MakeVideo(uint32_t width, uint32_t height) {
    const std::string path =
        std::string(std::getenv("XDG_RUNTIME_DIR")) + "/camera-" + std::to_string(width) + ".y4m";
    Y4mInfo info;
    info.width = width;
    info.height = height;
    CY4mWriter writer(path, info);
    std::vector<uint8_t> picture(info.FrameBytes());
    for (uint32_t n = 0; n < 8; ++n) {
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = static_cast<uint8_t>(i * 7 + n * 13);
        }
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
    return path;
}

// velmorad with a file camera at one size, on the benchmark's socket.
class Daemon {
public:
    ~Daemon() { Stop(); }
    void Run(uint32_t width, uint32_t height) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        if (size == m_size) {
            return;
        }
        Stop();
        std::vector<std::string> argv{std::string(ZORVIK_BENCH_STAGE_DIR) + "/velmorad",
                                      "--source",
                                      "y4m:" + MakeVideo(width, height),
                                      "--size",
                                      size,
                                      "--fps",
                                      "10000"};
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), environ) == 0) {
            m_size = size;
        }
    }
    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        m_size.clear();
    }

private:
    pid_t m_pid = -1;
    std::string m_size;
};

Daemon g_daemon;

// A video application on its own connection.
class Application {
public:
    bool Open() {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (m_device.Open()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The status of the next delivered frame, or -1 when the daemon fails.
    int64_t NextFrame() {
        velmora::DeviceHeader request{};
        request.headerSize = sizeof request;
        for (;;) {
            uint32_t bytes = 0;
            const uint32_t error = m_device.Control(velmora::IOCTL_APP_RECEIVE_FRAME,
                                                    velmora::BytesOf(request), m_buffer, &bytes);
            if (error == velmora::kErrorSemTimeout) {
                continue;
            }
            if (error != velmora::kErrorSuccess || bytes < sizeof request) {
                return -1;
            }
            velmora::DeviceHeader reply;
            std::memcpy(&reply, m_buffer.data(), sizeof reply);
            if (bytes == sizeof reply && reply.payloadLength) {
                m_buffer.resize(sizeof reply + reply.payloadLength);
                continue;
            }
            return reply.frameStatus;
        }
    }

private:
    velmora::VelmoraDevice m_device;
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(sizeof(velmora::DeviceHeader));
};

// Seconds per frame of the processing-off runs, by size, for the "added" column.
std::map<std::string, double> g_offSecondsPerFrame;

void SetProcessing(bool on) {
    if (g_engine.IsActive() != on) {
        StartScriptAsync("benchmark", on);
        WaitForScriptThreads(std::chrono::minutes(1));
    }
}

void BM_RoundTrip(benchmark::State& state) {
    const std::string size = state.range(0) == 640 ? "640x480" : "1280x960";
    const bool processing = state.range(1) != 0;
    g_daemon.Run(state.range(0) == 640 ? 640 : 1280, state.range(0) == 640 ? 480 : 960);
    SetProcessing(processing);
    Application app;
    if (!app.Open()) {
        state.SkipWithError("velmorad did not start");
        return;
    }
    // Until the listener has (re)connected and accepted this application, frames come unchanged.
    const int64_t wanted = processing ? velmora::kFrameFromProgram : 0;
    for (int inARow = 0; inARow < 30;) {
        const int64_t status = app.NextFrame();
        if (status < 0) {
            state.SkipWithError("the daemon failed");
            return;
        }
        inARow = status == wanted ? inARow + 1 : 0;
    }
    int64_t unexpected = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t status = app.NextFrame();
        if (status < 0) {
            state.SkipWithError("the daemon failed");
            return;
        }
        unexpected += status != wanted;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["fps"] = 1.0 / perFrame;
    state.counters["ms_per_frame"] = perFrame * 1e3;
    state.counters["unprocessed"] = static_cast<double>(unexpected);
    if (!processing) {
        g_offSecondsPerFrame[size] = perFrame;
    } else if (g_offSecondsPerFrame.count(size)) {
        state.counters["added_ms"] = (perFrame - g_offSecondsPerFrame[size]) * 1e3;
    }
}

BENCHMARK(BM_RoundTrip)
    ->ArgNames({"width", "processing"})
    ->Args({640, 0})
    ->Args({640, 1})
    ->Args({1280, 0})
    ->Args({1280, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    char pattern[] = "/tmp/zorvik-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        return 1;
    }
    const std::string runtime = pattern;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("VELMORAD_SOCKET", (runtime + "/velmorad").c_str(), 1);

    StartDeviceIO(nullptr, g_engine);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    StopDeviceIO();
    g_daemon.Stop();
    std::filesystem::remove_all(runtime);
    return 0;
}
