// The driver stand-in's share of a frame's cost, beside a plain copy of the frame in the same run:
//   - ExchangeTransport: one reader-shaped control call (a frame in, a frame out) between a
//     VelmoraDevice and a serving connection that answers at once, through the shared window;
//   - DaemonDelivery: frames per second that one video application receives from velmorad with a
//     still picture as camera (no rendering cost) and no program attached;
//   - CopyFrame: the reference, two memcpy of the frame (what any hand-over must at least do).
//
//   build/bench/driver/driver_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_peer.h"
#include "driver/client/velmora_wire.h"

extern char** environ;

namespace zorvik {

namespace {

using namespace velmora;

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 960}};

// The benchmark's argument is an index into kSizes, not a width. At three bytes per pixel, index 0
// gives 640 * 480 * 3 = 921600 bytes.
uint32_t FrameLength(const benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    return static_cast<uint32_t>(size.width * size.height * 3);
}

// mkdtemp replaces the X characters in the string itself, so pattern holds the real name
// afterwards. The result is empty when the folder cannot be made.
std::string TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void CopyFrame(benchmark::State& state) {
    const uint32_t length = FrameLength(state);
    // The vectors write all their bytes here, so the first touch of the memory is not part of the
    // timing.
    std::vector<uint8_t> a(length, 1), b(length), c(length);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), length);
        std::memcpy(c.data(), b.data(), length);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The server thread reads a request and answers with a frame prepared beforehand, so an iteration
// holds the transport and no work on the picture. Both directions carry a header and a frame.
void ExchangeTransport(benchmark::State& state) {
    const uint32_t length = FrameLength(state) + sizeof(DeviceHeader);
    const std::string folder = TempFolder();
    std::string error;
    auto listener = PeerListener::Listen(folder + "/velmorad", &error);
    if (!listener) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The thread uses listener and length by reference, so it must be joined before this function
    // returns.
    std::thread server([&] {
        auto connection = listener->Accept(std::chrono::seconds(10));
        std::vector<uint8_t> frame(length, 7);
        PeerRequest request;
        while (connection &&
               connection->ReadRequest(&request) == PeerConnection::ReadStatus::kRequest) {
            connection->Reply(kErrorSuccess, frame);
        }
    });
    VelmoraDevice device;
    device.Open(folder + "/velmorad");
    std::vector<uint8_t> send(length, 3), receive(length);
    for (auto _ : state) {
        uint32_t returned = 0;
        device.Control(IOCTL_EXCHANGE_FRAME, send, receive, &returned);
        benchmark::DoNotOptimize(receive.data());
    }
    // Closing the device ends the server's ReadRequest loop. It has to come before the join, which
    // would otherwise wait for a thread that is still waiting for requests.
    device.Close();
    server.join();
    std::filesystem::remove_all(folder);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void DaemonDelivery(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const std::string folder = TempFolder();
    const std::string picture = folder + "/still.png";
    QImage still(size.width, size.height, QImage::Format_RGB888);
    still.fill(Qt::darkCyan);
    still.save(QString::fromStdString(picture));
    const std::string socket = folder + "/velmorad";
    std::vector<std::string> words = {
        std::string(ZORVIK_BENCH_STAGE_DIR) + "/velmorad",
        "--socket",
        socket,
        "--source",
        "image:" + picture,
        "--size",
        std::to_string(size.width) + "x" + std::to_string(size.height),
        "--fps",
        "10000"};
    // The pointers lead into the strings of words, so words must stay unchanged until the spawn.
    // The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t daemon = -1;
    if (::posix_spawn(&daemon, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        state.SkipWithError("velmorad cannot be started");
        return;
    }
    VelmoraDevice app;
    // The daemon needs a moment before its socket accepts connections, so opening is tried up to
    // 500 times with 10 ms between, about five seconds in all.
    for (int i = 0; i < 500 && !app.Open(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const DeviceHeader request{36, 0, 0, 0, 0, 0, 0, 0, 0};
    // Room for the 36-byte header and the picture: 921636 bytes at 640 x 480.
    const uint32_t capacity = FrameLength(state) + 36;
    std::vector<uint8_t> frame(capacity);
    uint32_t returned = 0;
    // One call before the loop keeps the wait for the first frame out of the measurement.
    app.Control(IOCTL_APP_RECEIVE_FRAME, BytesOf(request), frame, &returned);
    for (auto _ : state) {
        app.Control(IOCTL_APP_RECEIVE_FRAME, BytesOf(request), frame, &returned);
        benchmark::DoNotOptimize(frame.data());
    }
    // A complete delivery fills the buffer exactly. Only the last call's count is looked at, so
    // this tells whether frames were arriving at the end of the run.
    if (returned != capacity) {
        state.SkipWithError("no frames from velmorad");
    }
    // The daemon is stopped and waited for before its folder, with the socket and the picture, is
    // removed.
    app.Close();
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    std::filesystem::remove_all(folder);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall time is used because much of the work happens in the server thread or in velmorad, which
// the calling thread's CPU time would leave out.
void SizeArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(CopyFrame)->Apply(SizeArguments);
BENCHMARK(ExchangeTransport)->Apply(SizeArguments);
BENCHMARK(DaemonDelivery)->Apply(SizeArguments);

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    // Takes the benchmark library's own flags out of argv; the cases themselves were registered by
    // the BENCHMARK lines before main began.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
