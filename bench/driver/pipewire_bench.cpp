// The PipeWire camera's share of a frame's cost: what velmorad does for each frame it hands to a
// PipeWire consumer (the payload written into the consumer's buffer in the format it chose), beside
// a plain copy of the frame in the same run. Process CPU over all threads; `core_at_30fps` is the
// share of one core that 30 frames per second take. Goal at 640 x 480: under 1 ms and under 2 % of
// a core at 30 frames/s. The wait for the graph's next cycle (PipeWire's scheduling) is not in it.
//
//   build/bench/driver/pipewire_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/daemon/pipewire_frames.h"
#include "frame/frame_format.h"

namespace zorvik {

namespace {

using namespace velmora;

struct Size {
    uint32_t width;
    uint32_t height;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 960}};

void Report(benchmark::State& state) {
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Seconds per frame times 30 frames per second (time / (frames / 30)): the share of a core.
    state.counters["core_at_30fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 30.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: size index, camera layout, consumer format (0 I420, 1 BGR).
void WriteForConsumer(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const uint32_t layout = static_cast<uint32_t>(state.range(1));
    const ConsumerFormat format =
        state.range(2) == 0 ? ConsumerFormat::kI420 : ConsumerFormat::kBgr;
    const FrameFormat& camera = *FindFrameFormatBySize(size.width, size.height, layout);
    std::vector<uint8_t> payload(camera.length);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i * 31 + i / 640);
    }
    std::vector<uint8_t> buffer(ConsumerFrameSize(format, size.width, size.height));
    std::vector<uint8_t> scratch;
    for (auto _ : state) {
        WriteConsumerFrame(payload.data(), camera, format, buffer.data(), scratch);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

// The reference: one copy of the camera payload, what any hand-over must at least do.
void CopyFrame(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const uint32_t layout = static_cast<uint32_t>(state.range(1));
    const uint32_t length = FindFrameFormatBySize(size.width, size.height, layout)->length;
    std::vector<uint8_t> payload(length, 5), buffer(length);
    for (auto _ : state) {
        std::memcpy(buffer.data(), payload.data(), length);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

void Cases(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"size", "layout", "bgr"});
    for (int size = 0; size < 2; ++size) {
        for (int layout = 0; layout < 2; ++layout) {
            for (int bgr = 0; bgr < 2; ++bgr) {
                benchmark->Args({size, layout, bgr});
            }
        }
    }
}

void CopyCases(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"size", "layout"});
    for (int size = 0; size < 2; ++size) {
        for (int layout = 0; layout < 2; ++layout) {
            benchmark->Args({size, layout});
        }
    }
}

BENCHMARK(CopyFrame)->Apply(CopyCases)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(WriteForConsumer)->Apply(Cases)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

}  // namespace zorvik

BENCHMARK_MAIN();
