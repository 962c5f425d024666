// Every filter, the tracker, ZoomCrop, the layout conversions and the whole ProcessFrame with every
// switch on, at 640x480 and 1280x960 in both layouts. Each kernel runs once per variant of its
// table (the feature mask narrowed to the variant's features), next to its plain reference form,
// the OpenCV operation doing the same work and a memcpy of the frame, all in the same run and
// measured as the process's CPU time over all threads. Run pinned to one core (see
// docs/PERFORMANCE.md).
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "frame/kernel_variants.h"
#include "frame/layout_convert.h"
#include "zorvik/pipeline/filters/edge_detect.h"
#include "zorvik/pipeline/filters/invert.h"
#include "zorvik/pipeline/filters/noise_filter.h"
#include "zorvik/pipeline/filters/solarize.h"
#include "zorvik/pipeline/filters/zoom_crop.h"
#include "zorvik/pipeline/frame_processor.h"
#include "zorvik/pipeline/tracker/face_tracker.h"
#include "zorvik/pipeline/tracker/motion_map.h"

namespace zorvik {

namespace {

// ---- Frames ----

FrameFormat FormatFor(const benchmark::State& state) {
    // The arguments come in the order Sizes and SizesLayout0 give them: width, height, layout.
    // They must name a combination the format table holds, because the pointer is dereferenced
    // without a test.
    const FrameFormat* f = FindFrameFormatBySize(static_cast<uint32_t>(state.range(0)),
                                                 static_cast<uint32_t>(state.range(1)),
                                                 static_cast<uint32_t>(state.range(2)));
    return *f;
}

// A camera-like picture: smooth gradients with some texture, different per seed.
std::vector<uint8_t> Picture(const FrameFormat& f, uint32_t seed) {
    // The buffer has the exact payload length of the format, so the same filler serves both
    // layouts.
    std::vector<uint8_t> bytes(f.length);
    // A linear congruential generator that wraps at 32 bits. It depends on the seed alone, so each
    // run and each variant gets identical bytes for a seed and the timings stay comparable.
    uint32_t noise = 12345 + seed;
    for (size_t i = 0; i < bytes.size(); ++i) {
        noise = noise * 1103515245 + 12345;
        // Two slow ramps, a seed offset and 0 to 15 of noise from the generator's top four bits,
        // wrapped to a byte. At 640 wide with seed 1, byte 1920 is 274 + 1 + 5 plus noise, so 280
        // plus noise, which wraps to 24 plus noise.
        bytes[i] =
            static_cast<uint8_t>((i / 7 + (i / (3 * f.width)) + seed * 5 + (noise >> 28)) & 0xFF);
    }
    return bytes;
}

// Called after the timing loop, since the iteration count is complete only then. The rate counts
// one payload per iteration: 640x480 in layout 0 adds 921600 bytes each time, whatever the kernel
// reads or writes besides.
void Label(benchmark::State& state, const FrameFormat& f) {
    state.SetLabel(std::to_string(f.width) + "x" + std::to_string(f.height) + " layout " +
                   std::to_string(f.layout));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.length);
}

// OpenCV views of a payload: layout 0 as 8UC3 rows (bottom-up, which costs nothing here), layout 1
// as one 8UC1 plane of height * 3 / 2 rows.
cv::Mat MatOf(std::vector<uint8_t>& bytes, const FrameFormat& f) {
    // These constructors wrap the vector's memory and copy nothing, so the vector must outlive the
    // Mat and must not be resized meanwhile. A 640x480 planar frame becomes 720 rows of 640 bytes,
    // chroma included.
    return f.layout == kLayoutBgrBottomUp
               ? cv::Mat(static_cast<int>(f.height), static_cast<int>(f.width), CV_8UC3,
                         bytes.data())
               : cv::Mat(static_cast<int>(f.height * 3 / 2), static_cast<int>(f.width), CV_8UC1,
                         bytes.data());
}

// The constructor of this global runs before main, so OpenCV is held to the calling thread before
// any benchmark starts. With worker threads, the CPU time summed over the process would include
// their overhead and the comparison with the kernels would shift.
struct SingleThreadedOpenCv {
    SingleThreadedOpenCv() { cv::setNumThreads(0); }
} singleThreaded;

// ---- memcpy ----

void BM_Memcpy(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto src = Picture(f, 1);
    std::vector<uint8_t> dst(f.length);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), f.length);
        // Nothing reads dst afterwards, so the compiler could drop the copy. Letting the pointer
        // escape and then clobbering memory forces the bytes to be written in each iteration.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- Invert ----

// A kernel that works in place on the frame (a variant's entry point or the plain form).
template <void (*Kernel)(FrameView)>
void BM_InPlace(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    // The frame is filled once, outside the loop. A kernel that works in place therefore gets its
    // own preceding result as input from the second iteration on.
    auto frame = Picture(f, 1);
    for (auto _ : state) {
        Kernel(FrameView{frame.data(), f});
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_CvBitwiseNot(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto frame = Picture(f, 1);
    cv::Mat m = MatOf(frame, f);
    for (auto _ : state) {
        // Source and destination are the same Mat, so two iterations bring back the starting bytes
        // and no buffer is allocated.
        cv::bitwise_not(m, m);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- Solarize ----

void BM_CvLut(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto frame = Picture(f, 1);
    cv::Mat m = MatOf(frame, f);
    // The Mat only points at the curve, whose storage has to last through the loop. The cast is
    // there because the constructor takes a non-const pointer, while cv::LUT just reads the table.
    // One single-channel table of 256 entries is applied to all three channels of layout 0.
    cv::Mat table(1, 256, CV_8U, const_cast<uint8_t*>(SolarizeCurve().data()));
    for (auto _ : state) {
        cv::LUT(m, table, m);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- EdgeDetect ----

void BM_EdgeDetect(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto original = Picture(f, 1);
    auto frame = original;
    // The state is declared outside the loop, so whatever it holds is carried from one pass to the
    // next, as is the frame.
    EdgeDetectState edges;
    for (auto _ : state) {
        EdgeDetect(FrameView{frame.data(), f}, edges);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// The usual OpenCV gradient: Sobel in x and y, absolute values, saturating sum.
void BM_CvSobelGradient(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto frame = Picture(f, 1);
    // In layout 1 the Mat spans the chroma rows too, so the gradient runs over the whole payload
    // and not just the brightness. The four intermediate Mats get their memory in the first
    // iteration and reuse it later.
    cv::Mat m = MatOf(frame, f), gx, gy, ax, ay, out;
    for (auto _ : state) {
        // A 3x3 Sobel over 8-bit input reaches from -1020 to 1020, so the result needs signed 16
        // bits; an 8-bit output would lose the negative slopes.
        cv::Sobel(m, gx, CV_16S, 1, 0, 3);
        cv::Sobel(m, gy, CV_16S, 0, 1, 3);
        // Takes the absolute value and saturates to 8 bits: -300 becomes 255 and -40 becomes 40.
        cv::convertScaleAbs(gx, ax);
        cv::convertScaleAbs(gy, ay);
        // The 8-bit sum saturates as well, so 200 and 100 give 255 and do not wrap to 44.
        cv::add(ax, ay, out);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- NoiseFilter ----

template <void (*Filter)(uint8_t*, ConstFrameView, NoiseState&, bool)>
void BM_Noise(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    // Two pictures from different seeds take turns, so consecutive calls do not get the same
    // frame. With odd starting false, the second picture goes first.
    const auto a = Picture(f, 1), b = Picture(f, 2);
    std::vector<uint8_t> out(f.length);
    // One state serves the whole loop, so each call continues from what the call before it left
    // there.
    NoiseState noise;
    bool odd = false;
    for (auto _ : state) {
        Filter(out.data(), ConstFrameView{(odd ? a : b).data(), f}, noise, false);
        odd = !odd;
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_CvBlendLinear(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto a = Picture(f, 1), b = Picture(f, 2);
    cv::Mat ma = MatOf(a, f), mb = MatOf(b, f), out;
    // blendLinear wants one float weight per pixel, in a single channel, even for three-channel
    // images. Taking the size from ma keeps this right for both layouts. With 0.8 and 0.2, the
    // values 100 and 200 blend to 120.
    cv::Mat w1(ma.rows, ma.cols, CV_32F, cv::Scalar(0.8f)),
        w2(ma.rows, ma.cols, CV_32F, cv::Scalar(0.2f));
    for (auto _ : state) {
        cv::blendLinear(ma, mb, w1, w2, out);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_CvAccumulateWeighted(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto a = Picture(f, 1);
    cv::Mat ma = MatOf(a, f), acc;
    // The accumulator has to be floating point with the source's channel count; convertTo changes
    // the depth and keeps the channels. Starting from the picture itself gives it defined
    // contents.
    ma.convertTo(acc, CV_32F);
    for (auto _ : state) {
        // Each pass computes acc * (1 - 50/256) + source * 50/256. As the source equals the
        // starting value, the accumulator stays put, apart from rounding: 100 becomes about 80.47
        // + 19.53.
        cv::accumulateWeighted(ma, acc, 50.0 / 256);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- ZoomCrop ----

RectD BenchZoom(const FrameFormat& f) {
    // The part spans 60 % of each side, so it keeps the frame's aspect and is enlarged by 5/3. At
    // 640x480 it runs from (128.37, 72.61) to (512.37, 360.61). The fractions keep its corner off
    // whole pixels, so the zoom cannot be treated as a copy of aligned pixels.
    return RectD{f.width * 0.2 + 0.37, f.height * 0.15 + 0.61, f.width * 0.8 + 0.37,
                 f.height * 0.75 + 0.61};
}

void BM_ZoomCrop(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto src = Picture(f, 1);
    std::vector<uint8_t> out(f.length);
    // One state is shared by all iterations and the rectangle does not change, so the loop times a
    // steady zoom and not a moving one.
    ZoomCropState zoom;
    for (auto _ : state) {
        ZoomCrop(ConstFrameView{src.data(), f}, out.data(), BenchZoom(f), zoom);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_ZoomCropReference(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto src = Picture(f, 1);
    std::vector<uint8_t> out(f.length);
    for (auto _ : state) {
        // This form takes no state, so nothing is handed from one iteration to the next.
        ZoomCropReference(ConstFrameView{src.data(), f}, out.data(), BenchZoom(f));
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_CvResizeLinear(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto src = Picture(f, 1);
    std::vector<uint8_t> dst(f.length);
    const RectD z = BenchZoom(f);
    // cv::Rect holds whole pixels, so the corner (128.37, 72.61) becomes (128, 72). OpenCV thus
    // scales nearly the same part, without the fractional offset; the remap benchmark below keeps
    // the fraction.
    const cv::Rect crop(static_cast<int>(z.left), static_cast<int>(z.top),
                        static_cast<int>(z.right - z.left), static_cast<int>(z.bottom - z.top));
    // Layout 1: the Y plane and both chroma planes, each scaled up.
    for (auto _ : state) {
        if (f.layout == kLayoutBgrBottomUp) {
            // The destination view already has the size and type that resize asks for, so the
            // result lands in dst and nothing is allocated. Building the two headers in the loop
            // copies no pixels.
            cv::Mat s = MatOf(src, f), d = MatOf(dst, f);
            cv::resize(s(crop), d, d.size(), 0, 0, cv::INTER_LINEAR);
        } else {
            const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
            cv::Mat y(h, w, CV_8UC1, src.data()), dy(h, w, CV_8UC1, dst.data());
            cv::resize(y(crop), dy, dy.size(), 0, 0, cv::INTER_LINEAR);
            // The chroma planes have half the width and height, so the crop is halved too: its
            // corner (128, 72) becomes (64, 36).
            const cv::Rect half(crop.x / 2, crop.y / 2, crop.width / 2, crop.height / 2);
            for (int p = 0; p < 2; ++p) {
                // The brightness plane comes first, then two chroma planes of a quarter of its
                // size. At 640x480 the offsets are 307200 and 307200 + 76800 = 384000.
                const size_t offset =
                    static_cast<size_t>(w) * h + p * static_cast<size_t>(w) * h / 4;
                cv::Mat c(h / 2, w / 2, CV_8UC1, src.data() + offset),
                    dc(h / 2, w / 2, CV_8UC1, dst.data() + offset);
                cv::resize(c(half), dc, dc.size(), 0, 0, cv::INTER_LINEAR);
            }
        }
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_CvRemapLinear(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    // One map fits one picture size, and the chroma planes would need a half-size map of their
    // own. Returning before the loop is required after SkipWithError.
    if (f.layout != kLayoutBgrBottomUp) {
        state.SkipWithError("layout 0 only");
        return;
    }
    auto src = Picture(f, 1);
    std::vector<uint8_t> dst(f.length);
    const RectD z = BenchZoom(f);
    // clone gives mapY its own memory. Plain assignment would share the buffer, and writing the y
    // coordinates would overwrite the x coordinates.
    cv::Mat mapX(static_cast<int>(f.height), static_cast<int>(f.width), CV_32F),
        mapY = mapX.clone();
    for (int y = 0; y < mapX.rows; ++y) {
        for (int x = 0; x < mapX.cols; ++x) {
            // Maps each output pixel to its source position, fraction included: at 640 wide, x = 0
            // reads from 128.37 and x = 320 from 128.37 + 320 * 0.6 = 320.37.
            mapX.at<float>(y, x) = static_cast<float>(z.left + x * (z.right - z.left) / f.width);
            mapY.at<float>(y, x) = static_cast<float>(z.top + y * (z.bottom - z.top) / f.height);
        }
    }
    cv::Mat fixedX, fixedY;
    // Turns the float maps into fixed point, whole coordinates in one and interpolation indices in
    // the other, which remap handles faster. It is done before the loop, so only the remapping is
    // timed.
    cv::convertMaps(mapX, mapY, fixedX, fixedY, CV_16SC2);
    cv::Mat s = MatOf(src, f), d = MatOf(dst, f);
    for (auto _ : state) {
        cv::remap(s, d, fixedX, fixedY, cv::INTER_LINEAR);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- Layout conversions (layout 1 <-> layout 0; the argument gives the size) ----

template <void (*Convert)(const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*)>
void BM_ToBgr(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    // The benchmark's arguments carry layout 0, so the planar source format is looked up by the
    // same size.
    const FrameFormat planar = *FindFrameFormatBySize(f.width, f.height, kLayoutPlanar420);
    auto src = Picture(planar, 1);
    std::vector<uint8_t> dst(f.width * f.height * 3);
    for (auto _ : state) {
        Convert(src.data(), planar.length, f.width, f.height, dst.data());
        benchmark::ClobberMemory();
    }
    // Labelled with the source format, so the byte rate counts planar input: 460800 bytes per
    // 640x480 frame and not the 921600 written. The OpenCV counterpart does the same, which keeps
    // the two rates comparable.
    Label(state, planar);
}

void BM_CvYuvI420ToBgr(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const FrameFormat planar = *FindFrameFormatBySize(f.width, f.height, kLayoutPlanar420);
    auto src = Picture(planar, 1);
    // d starts empty; cvtColor allocates it in the first iteration and reuses it afterwards,
    // because size and type stay the same.
    cv::Mat s = MatOf(src, planar), d;
    for (auto _ : state) {
        cv::cvtColor(s, d, cv::COLOR_YUV2BGR_I420);
        benchmark::ClobberMemory();
    }
    Label(state, planar);
}

template <void (*Convert)(const uint8_t*, uint32_t, uint32_t, uint8_t*)>
void BM_ToPlanar(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const FrameFormat bgr = *FindFrameFormatBySize(f.width, f.height, kLayoutBgrBottomUp);
    auto src = Picture(bgr, 1);
    // A planar frame takes one and a half bytes per pixel: 640 * 480 * 3 / 2 = 460800.
    std::vector<uint8_t> dst(f.width * f.height * 3 / 2);
    for (auto _ : state) {
        Convert(src.data(), f.width, f.height, dst.data());
        benchmark::ClobberMemory();
    }
    // Here the source is the 24-bit frame, so the rate counts 921600 bytes per 640x480 frame.
    // Rates of the two conversion directions therefore have different bases.
    Label(state, bgr);
}

void BM_CvBgrToYuvI420(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const FrameFormat bgr = *FindFrameFormatBySize(f.width, f.height, kLayoutBgrBottomUp);
    auto src = Picture(bgr, 1);
    cv::Mat s = MatOf(src, bgr), d;
    for (auto _ : state) {
        cv::cvtColor(s, d, cv::COLOR_BGR2YUV_I420);
        benchmark::ClobberMemory();
    }
    Label(state, bgr);
}

// ---- Face tracker ----

void BM_FaceTracker(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto a = Picture(f, 1), b = Picture(f, 2);
    // The clock moves only when told to, so the tracker's sense of time does not depend on how
    // fast the benchmark runs.
    auto clock = std::make_shared<CManualTickSource>(1000000);
    CFaceTracker tracker(clock);
    bool odd = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.Track(ConstFrameView{(odd ? a : b).data(), f}, 0));
        odd = !odd;
        // 33 ms per frame stands for about 30 frames per second.
        clock->AdvanceMs(33);
    }
    Label(state, f);
}

// The tracker's one full-frame pass: the cell averages of the brightness map.
void BM_BrightnessMap(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto frame = Picture(f, 1);
    // The map and the scratch outlive the loop, so their memory can be reused from one iteration
    // to the next.
    std::vector<uint8_t> map;
    BrightnessScratch scratch;
    for (auto _ : state) {
        BuildBrightnessMap(ConstFrameView{frame.data(), f}, map, scratch);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

void BM_BrightnessMapReference(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto frame = Picture(f, 1);
    std::vector<uint8_t> map;
    for (auto _ : state) {
        BuildBrightnessMapReference(ConstFrameView{frame.data(), f}, map);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// The tracker's one full-frame pass is a cell average: OpenCV's area resize to the map size.
void BM_CvResizeArea(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    auto frame = Picture(f, 1);
    // The cell grows with the frame: 16 pixels at 640 wide and 32 at 1280, so the map is 40 x 30
    // at both sizes.
    const int cell = static_cast<int>(f.width / 40);
    // Layout 1 uses the Y plane alone, height rows and not height * 3 / 2, since the chroma rows
    // would distort the averages. Layout 0 averages all three colour channels and yields no
    // brightness.
    cv::Mat m =
        f.layout == kLayoutBgrBottomUp
            ? MatOf(frame, f)
            : cv::Mat(static_cast<int>(f.height), static_cast<int>(f.width), CV_8UC1, frame.data());
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(m, out,
                   cv::Size(static_cast<int>(f.width) / cell, static_cast<int>(f.height) / cell), 0,
                   0, cv::INTER_AREA);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// ---- The whole pipeline ----

void BM_ProcessFrameAllSwitches(benchmark::State& state) {
    const FrameFormat f = FormatFor(state);
    const auto a = Picture(f, 1), b = Picture(f, 2);
    // The processor is given this object, so the switches are set before it is built and stay
    // fixed during the loop.
    auto switches = MakeRef<FilterSwitches>();
    switches->faceTracking = switches->showFaceLocation = switches->noiseFilter = true;
    switches->solarize = switches->inverse = switches->edgeDetection = true;
    switches->zoomLevel = 1;
    auto clock = std::make_shared<CManualTickSource>(1000000);
    CFrameProcessor processor(switches, NoFrameEngine(), clock);
    std::vector<uint8_t> in(f.length), out(f.length);
    bool odd = false;
    for (auto _ : state) {
        // The refill of the input is kept out of the measured time. Pausing and resuming have a
        // cost of their own, which matters little only because a whole frame's work lies between
        // them.
        state.PauseTiming();
        std::memcpy(in.data(), (odd ? a : b).data(), f.length);  // the filters change the input
        odd = !odd;
        state.ResumeTiming();
        processor.ProcessFrame(0, out.data(), in.data(), f.length, 0);
        // Moves the time on by one frame after each call, so the next frame arrives 33 ms later
        // for the pipeline, however long this one took.
        clock->AdvanceMs(33);
        benchmark::ClobberMemory();
    }
    Label(state, f);
}

// Registers four runs, both sizes in each layout. The order width, height, layout must match the
// range indices in FormatFor, and the names make a run read as w:640/h:480/layout:0.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t layout : {0, 1}) {
        for (auto [w, h] : {std::pair<int64_t, int64_t>{640, 480}, {1280, 960}}) {
            b->Args({w, h, layout});
        }
    }
    b->ArgNames({"w", "h", "layout"})->Unit(benchmark::kMicrosecond);
}

// For benchmarks tied to the 24-bit layout, and for the conversions, which look up the planar
// format themselves from the size.
void SizesLayout0(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{640, 480}, {1280, 960}}) {
        b->Args({w, h, 0});
    }
    b->ArgNames({"w", "h", "layout"})->Unit(benchmark::kMicrosecond);
}

using BenchmarkFn = void (*)(benchmark::State&);
using ApplyFn = void (*)(benchmark::internal::Benchmark*);

// Registers `name` once per variant in `variants`, as NAME@VARIANT: each run narrows the feature
// mask to the variant's features. A variant this processor (or ZORVIK_CPU_FEATURES) leaves out is
// reported as skipped.
void RegisterVariants(const std::string& name, std::function<KernelDescription()> describe,
                      BenchmarkFn run, ApplyFn sizes) {
    for (const KernelVariantInfo& variant : describe().variants) {
        // The lambda runs long after this function has returned, and several times per size while
        // the library settles the iteration count. It therefore captures the variant, the
        // description function and the benchmark by value.
        benchmark::RegisterBenchmark(
            ("BM_" + name + "@" + variant.name).c_str(),
            [variant, describe, run](benchmark::State& state) {
                // The mask has to be in force before the checks and until run returns, so it is a
                // local of the whole lambda.
                const CScopedCpuFeatureMask force(variant.features);
                // Keeps the features the variant needs but the current mask lacks: needs 0b110
                // with mask 0b010 leaves 0b100. Anything but zero skips the run before the kernel
                // is entered.
                if (const uint32_t missing = variant.features & ~CpuFeatureMask()) {
                    state.SkipWithError(
                        ("not on this processor: " + DescribeCpuFeatures(missing)).c_str());
                    return;
                }
                // Asks for the description again, now under the narrowed mask. If another variant
                // were picked, its times would be reported under this variant's name. Comparing as
                // std::string compares the text and not pointers.
                if (std::string(describe().Chosen().name) != variant.name) {
                    state.SkipWithError("the mask does not choose this variant");
                    return;
                }
                run(state);
            })
            ->Apply(sizes)
            ->MeasureProcessCPUTime();
    }
}

// Leaves the feature mask alone, so the benchmark runs with whatever the process started with.
void Register(const std::string& name, BenchmarkFn run, ApplyFn sizes) {
    benchmark::RegisterBenchmark(("BM_" + name).c_str(), run)
        ->Apply(sizes)
        ->MeasureProcessCPUTime();
}

// The instruction-set levels of the variants, for what runs many kernels (the whole pipeline).
KernelDescription Levels() {
    // Static, so the array outlives the call and the returned description can refer to it.
    static const KernelVariantInfo levels[] = {kBaselineVariant, kAvx2Variant, kAvx512VbmiVariant};
    // The choice is made anew in each call, so it follows the mask in force at that moment; the
    // check in RegisterVariants depends on this.
    return {"levels", levels, ChooseKernelVariant(levels, CpuFeatureMask())};
}

// Each kernel is followed by its plain form and the OpenCV operations, so the report shows them
// next to each other. A new kernel needs a description function that lists its variants, or Levels
// if it runs many kernels.
void RegisterAll() {
    Register("Memcpy", BM_Memcpy, Sizes);
    RegisterVariants("Invert", InvertKernel, BM_InPlace<Invert>, Sizes);
    Register("InvertReference", BM_InPlace<InvertReference>, Sizes);
    Register("CvBitwiseNot", BM_CvBitwiseNot, Sizes);
    RegisterVariants("Solarize", SolarizeKernel, BM_InPlace<Solarize>, Sizes);
    Register("SolarizeReference", BM_InPlace<SolarizeReference>, Sizes);
    Register("CvLut", BM_CvLut, SizesLayout0);
    RegisterVariants("EdgeDetect", EdgeDetectKernel, BM_EdgeDetect, Sizes);
    Register("EdgeDetectReference", BM_InPlace<EdgeDetectReference>, Sizes);
    Register("CvSobelGradient", BM_CvSobelGradient, Sizes);
    RegisterVariants("NoiseFilter", NoiseFilterKernel, BM_Noise<NoiseFilter>, Sizes);
    Register("NoiseFilterReference", BM_Noise<NoiseFilterReference>, Sizes);
    Register("CvBlendLinear", BM_CvBlendLinear, Sizes);
    Register("CvAccumulateWeighted", BM_CvAccumulateWeighted, Sizes);
    RegisterVariants("ZoomCrop", ZoomCropKernel, BM_ZoomCrop, Sizes);
    Register("ZoomCropReference", BM_ZoomCropReference, Sizes);
    Register("CvResizeLinear", BM_CvResizeLinear, Sizes);
    Register("CvRemapLinear", BM_CvRemapLinear, SizesLayout0);
    RegisterVariants("Planar420ToBgr", Planar420ToBgrKernel, BM_ToBgr<Planar420ToBgrBottomUp>,
                     SizesLayout0);
    Register("Planar420ToBgrReference", BM_ToBgr<Planar420ToBgrBottomUpReference>, SizesLayout0);
    Register("CvYuvI420ToBgr", BM_CvYuvI420ToBgr, SizesLayout0);
    RegisterVariants("BgrToPlanar420", BgrToPlanar420Kernel, BM_ToPlanar<BgrBottomUpToPlanar420>,
                     SizesLayout0);
    Register("BgrToPlanar420Reference", BM_ToPlanar<BgrBottomUpToPlanar420Reference>, SizesLayout0);
    Register("CvBgrToYuvI420", BM_CvBgrToYuvI420, SizesLayout0);
    RegisterVariants("BrightnessMap", BrightnessMapKernel, BM_BrightnessMap, Sizes);
    Register("BrightnessMapReference", BM_BrightnessMapReference, Sizes);
    // The level's mask covers the entire run, so it applies to each kernel the tracker calls and
    // not to a single one.
    RegisterVariants("FaceTracker", Levels, BM_FaceTracker, Sizes);
    Register("CvResizeArea", BM_CvResizeArea, Sizes);
    RegisterVariants("ProcessFrameAllSwitches", Levels, BM_ProcessFrameAllSwitches, Sizes);
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    // Registration must come before RunSpecifiedBenchmarks, which picks from what is registered by
    // then.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv. Whatever remains is a mistyped option,
    // which ends the program before a long run with the wrong settings.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
