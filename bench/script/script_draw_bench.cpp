// The draw step through the Python world with the tracker's zoom on (the world zooms onto it every
// frame): one script drawing 1, 10 or 50 pictures with alpha that follow the zoom, bilinear or
// high quality, turning every frame or standing still, at 640 x 480 and 1280 x 960; next to the
// same frames without scripts (the engine hands the picture through), in one run. The engine is
// driven directly on the benchmark's thread, the way its own thread runs a draw-frame command.
// Times are wall time and the process's CPU time over all threads.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zorvik/engine/movique.h"
#include "zorvik/script/python_world.h"

namespace zorvik {

namespace {

std::unique_ptr<IScriptWorld> MakeWorld(CMovique& engine) {
    return std::make_unique<CPythonWorld>(&engine, ZORVIK_BENCH_MODULES_DIR, "world");
}

// ITEMS pictures spread over the picture, at 70 % alpha, following the zoom, drawn with QUALITY
// (0 bilinear, 1 high), each turning by TURN degrees a frame.
constexpr const char* kScript = R"(
import os
import basic_anim
PICTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'sprite.png')
class Animation:
    def __init__(self):
        basic_anim.loadImage(PICTURE, self)
        self.w, self.h = basic_anim.getImgSize(PICTURE)
        self.frame = 0
    def draw(self):
        self.frame += 1
        for i in range(ITEMS):
            m = basic_anim.calcMatrix(None, 20 + (i * 37) % 280, 20 + (i * 53) % 200, 1,
                                      self.w, self.h, 0.5, 0.5, 0, 0,
                                      self.frame * TURN + i * 7, 0, 0, 0, 0)
            basic_anim.drawImgAnimItem(PICTURE, 70, 1, QUALITY, 0, m, self)
        return True
)";

struct Scene {
    QTemporaryDir folder;
    FrameFormat format;
    std::vector<uint8_t> picture = std::vector<uint8_t>(format.length);
    std::vector<uint8_t> output = std::vector<uint8_t>(format.length);
    std::ostringstream failures;
    std::unique_ptr<CMovique> engine =
        std::make_unique<CMovique>(&MakeWorld, EngineCallbacks{}, failures);
    uint32_t reader = 0;

    Scene(int width, int items, int quality, bool moving)
        : format(*FindFrameFormatBySize(width, width * 3 / 4, kLayoutBgrBottomUp)) {
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
        }
        QImage sprite(64, 64, QImage::Format_ARGB32);
        sprite.fill(qRgba(200, 80, 40, 255));
        sprite.save(folder.path() + "/sprite.png");
        const std::string script = folder.path().toStdString() + "/items.py";
        std::ofstream(script) << "ITEMS = " << items << "\nQUALITY = " << quality
                              << "\nTURN = " << (moving ? 3 : 0) << "\n"
                              << kScript;
        engine->AddReader(&reader);
        if (items > 0) {
            engine->LoadScript(script);
        }
    }
    void Draw() {
        DrawFrameCmd args;
        args.readerId = reader;
        const auto w = static_cast<float>(format.width), h = static_cast<float>(format.height);
        args.info.active = 1;  // the tracker's zoom onto the middle of the frame
        args.info.bufferRect = {0, 0, w, h};
        args.info.zoomRect = {w / 8, h / 8, w * 3 / 4, h * 3 / 4};
        args.picture = picture.data();
        args.output = output.data();
        args.format = &format;
        engine->Draw(args);
    }
};

void BM_FrameWithoutScripts(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 0, 0, false);
    for (auto _ : state) {
        scene.Draw();
        benchmark::DoNotOptimize(scene.output.data());
    }
}
BENCHMARK(BM_FrameWithoutScripts)
    ->Arg(640)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_DrawThroughPython(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(2)),
                static_cast<int>(state.range(1)), state.range(3) != 0);
    if (!scene.engine->IsWorldReady()) {
        state.SkipWithError(("the world did not start: " + scene.failures.str()).c_str());
        return;
    }
    for (auto _ : state) {
        scene.Draw();
        benchmark::DoNotOptimize(scene.output.data());
    }
    if (!scene.failures.str().empty()) {
        state.SkipWithError(scene.failures.str().c_str());
    } else if (scene.output == scene.picture) {
        state.SkipWithError("the script drew nothing");
    }
}
// Arguments: frame width (640: 640 x 480, 1280: 1280 x 960), quality (0 bilinear, 1 high),
// pictures, moving (1: each turns every frame, 0: they stand still).
BENCHMARK(BM_DrawThroughPython)
    ->ArgsProduct({{640, 1280}, {0, 1}, {1, 10, 50}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

}  // namespace zorvik

BENCHMARK_MAIN();
