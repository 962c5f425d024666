// What the PipeWire output adds to velmorad, measured on a real PipeWire that the benchmark starts
// itself (dbus-daemon, pipewire and wireplumber on a private runtime folder): velmorad with a
// Y4M camera (planar 4:2:0, layout 1) at 30 frames/s and a raw recorder (the driver's own delivery
// to an application), without and with `--pipewire` and one consumer reading the node in I420, the
// camera's own format: the PipeWire output's way without a colour conversion (pipewire_bench gives
// what a conversion to the other format adds per frame).
//   - `latency_ms`: from the camera's time of a frame (its slot on the camera clock, which the
//     node stamps on the buffer) to the moment the consumer's process callback has it: all that
//     the frame's way to a PipeWire consumer adds, the hand-over from the camera thread included;
//     `latency_max_ms` is the worst frame;
//   - `velmorad_core`: velmorad's CPU over all its threads (its tasks' schedstat) as the share of
//     one core, beside the same daemon without the PipeWire output in the same run.
// The consumer's own CPU is not counted; the graph is the benchmark's own, nothing else runs on it.
//
//   build/bench/driver/pipewire_delivery_bench
#include <benchmark/benchmark.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/y4m.h"
#include "tests/app/child_process.h"
#include "tests/pipewire/pipewire_session.h"

namespace zorvik {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Size {
    uint32_t width;
    uint32_t height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 960}};
constexpr int kFramesPerSecond = 30;
constexpr int kMeasuredFrames = 150;

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// CPU time of all the threads of process `pid` so far, in nanoseconds.
int64_t CpuNs(pid_t pid) {
    int64_t total = 0;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        int64_t onCpu = 0;
        schedstat >> onCpu;
        total += onCpu;
    }
    return total;
}

// The benchmark's own PipeWire session below a temporary folder; this process takes on its
// environment, so that the consumer made here reads that graph.
class Session {
public:
    Session() {
        std::string pattern = (fs::temp_directory_path() / "pipewire-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        m_root = pattern;
        m_session = std::make_unique<pipewire_testing::PipeWireSession>(m_root);
        std::string why;
        if (!m_session->Start(&why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return;
        }
        for (const auto& [name, value] : m_session->Session()) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        m_ready = true;
    }
    ~Session() {
        m_session.reset();
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Ready() const { return m_ready; }
    const fs::path& Root() const { return m_root; }
    // The environment of the programs the benchmark starts.
    Environment ChildEnvironment() const { return m_session->Session(); }

private:
    fs::path m_root;
    std::unique_ptr<pipewire_testing::PipeWireSession> m_session;
    bool m_ready = false;
};

// A PipeWire consumer of the node "Zorvik camera" in I420 at `size`, reading in PipeWire's data
// thread (as a consumer that cares for latency does): the time from each frame's camera time to
// its process callback.
class Consumer {
public:
    explicit Consumer(Size size) {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("bench-consumer", nullptr);
        pw_properties* properties = pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
            "Camera", PW_KEY_TARGET_OBJECT, "Zorvik camera", nullptr);
        m_stream = pw_stream_new_simple(pw_thread_loop_get_loop(m_loop), "pipewire-bench",
                                        properties, &Events(), this);
        uint8_t room[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof(room));
        spa_rectangle rectangle{size.width, size.height};
        spa_fraction rate{kFramesPerSecond, 1};
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
            SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_Id(SPA_VIDEO_FORMAT_I420), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&rectangle),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)))};
        pw_stream_connect(
            m_stream, PW_DIRECTION_INPUT, PW_ID_ANY,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                         PW_STREAM_FLAG_RT_PROCESS),
            params, 1);
        pw_thread_loop_start(m_loop);
    }
    ~Consumer() {
        pw_thread_loop_stop(m_loop);
        pw_stream_destroy(m_stream);
        pw_thread_loop_destroy(m_loop);
    }
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    // The next frame's latency in nanoseconds, or -1 when none came within `timeout`.
    int64_t NextLatencyNs(std::chrono::seconds timeout) {
        std::unique_lock lock(m_lock);
        if (!m_arrived.wait_for(lock, timeout, [&] { return !m_latencies.empty(); })) {
            return -1;
        }
        const int64_t latency = m_latencies.front();
        m_latencies.erase(m_latencies.begin());
        return latency;
    }

private:
    static const pw_stream_events& Events() {
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = [](void* data) { static_cast<Consumer*>(data)->OnProcess(); };
            e.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
                if (id == SPA_PARAM_Format && param != nullptr) {
                    static_cast<Consumer*>(data)->AskForHeaders();
                }
            };
            return e;
        }();
        return events;
    }

    // The buffers' header (the camera time and frame number) is what the benchmark reads.
    void AskForHeaders() {
        uint8_t room[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof(room));
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
            SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))))};
        pw_stream_update_params(m_stream, params, 1);
    }

    void OnProcess() {
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream)) {
            const int64_t now = MonotonicNs();
            const auto* header = static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(
                buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)));
            if (header != nullptr && buffer->buffer->datas[0].chunk->size > 0) {
                std::lock_guard lock(m_lock);
                m_latencies.push_back(now - header->pts);
                m_arrived.notify_one();
            }
            pw_stream_queue_buffer(m_stream, buffer);
        }
    }

    pw_thread_loop* m_loop = nullptr;
    pw_stream* m_stream = nullptr;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<int64_t> m_latencies;
};

// A Y4M camera of `size`: a few different frames, looped by velmorad.
fs::path WriteCamera(const fs::path& folder, Size size) {
    const fs::path path = folder / ("camera-" + std::to_string(size.width) + ".y4m");
    Y4mInfo info;
    info.width = size.width;
    info.height = size.height;
    CY4mWriter writer(path, info);
    std::vector<uint8_t> picture(size_t{size.width} * size.height * 3 / 2);
    for (int n = 0; n < 8; ++n) {
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(n) * 29);
        }
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
    return path;
}

Session& TheSession() {
    static Session session;
    return session;
}

// Arguments: size index, 1 with the PipeWire output and its consumer, 0 without.
void VelmoradDelivery(benchmark::State& state) {
    Session& session = TheSession();
    if (!session.Ready()) {
        state.SkipWithError("no PipeWire session (pipewire, wireplumber, dbus-daemon installed?)");
        return;
    }
    const Size size = kSizes[state.range(0)];
    const bool pipewire = state.range(1) == 1;
    const fs::path camera = WriteCamera(session.Root(), size);
    std::vector<std::string> arguments = {
        "--socket", (session.Root() / "runtime" / "velmorad").string(),
        "--source", "y4m:" + camera.string(),
        "--layout", "1",
        "--fps",    std::to_string(kFramesPerSecond),
        "--record", "raw:/dev/null"};
    if (pipewire) {
        arguments.push_back("--pipewire");
    }
    CChildProcess daemon(std::string(ZORVIK_BENCH_STAGE_DIR) + "/velmorad",
                         session.ChildEnvironment(), arguments,
                         (session.Root() / "velmorad.log").string());
    std::unique_ptr<Consumer> consumer;
    if (pipewire) {
        consumer = std::make_unique<Consumer>(size);
        // The first frames come while the graph settles.
        for (int i = 0; i < 15; ++i) {
            if (consumer->NextLatencyNs(20s) < 0) {
                state.SkipWithError("the consumer gets no frames");
                return;
            }
        }
    } else {
        std::this_thread::sleep_for(1s);
    }
    std::vector<int64_t> latencies;
    const int64_t cpuBefore = CpuNs(daemon.Pid());
    const int64_t wallBefore = MonotonicNs();
    for (auto _ : state) {
        if (consumer) {
            const int64_t latency = consumer->NextLatencyNs(5s);
            if (latency < 0) {
                state.SkipWithError("the consumer's frames stopped");
                return;
            }
            latencies.push_back(latency);
            state.SetIterationTime(static_cast<double>(latency) * 1e-9);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFramesPerSecond));
            state.SetIterationTime(0);
        }
    }
    const int64_t cpu = CpuNs(daemon.Pid()) - cpuBefore;
    const int64_t wall = MonotonicNs() - wallBefore;
    state.counters["velmorad_core"] = static_cast<double>(cpu) / static_cast<double>(wall);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (const int64_t latency : latencies) {
            sum += static_cast<double>(latency);
        }
        state.counters["latency_ms"] = sum / static_cast<double>(latencies.size()) * 1e-6;
        state.counters["latency_median_ms"] =
            static_cast<double>(latencies[latencies.size() / 2]) * 1e-6;
        state.counters["latency_max_ms"] = static_cast<double>(latencies.back()) * 1e-6;
    }
}

BENCHMARK(VelmoradDelivery)
    ->ArgNames({"size", "pipewire"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(kMeasuredFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zorvik

BENCHMARK_MAIN();
