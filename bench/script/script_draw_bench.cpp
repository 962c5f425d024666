// The draw step at 640 x 480 through the Python world: one script drawing 1, 10 or 50 rotated
// pictures with alpha, next to the same frames without scripts (the engine hands the picture
// through), in one run. The engine is driven directly on the benchmark's thread, the way its own
// thread runs a draw-frame command.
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

// ITEMS pictures in a ring, each turning, at 70 % alpha, following the zoom.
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
                                      self.w, self.h, 0.5, 0.5, 0, 0, self.frame * 3 + i * 7,
                                      0, 0, 0, 0)
            basic_anim.drawImgAnimItem(PICTURE, 70, 1, 0, 0, m, self)
        return True
)";

struct Scene {
    QTemporaryDir folder;
    FrameFormat format = *FindFrameFormatBySize(640, 480, kLayoutBgrBottomUp);
    std::vector<uint8_t> picture = std::vector<uint8_t>(format.length);
    std::vector<uint8_t> output = std::vector<uint8_t>(format.length);
    std::ostringstream failures;
    std::unique_ptr<CMovique> engine =
        std::make_unique<CMovique>(&MakeWorld, EngineCallbacks{}, failures);
    uint32_t reader = 0;

    explicit Scene(int items) {
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
        }
        QImage sprite(64, 64, QImage::Format_ARGB32);
        sprite.fill(qRgba(200, 80, 40, 255));
        sprite.save(folder.path() + "/sprite.png");
        const std::string script = folder.path().toStdString() + "/items.py";
        std::ofstream(script) << "ITEMS = " << items << "\n" << kScript;
        engine->AddReader(&reader);
        if (items > 0) {
            engine->LoadScript(script);
        }
    }
    void Draw() {
        DrawFrameCmd args;
        args.readerId = reader;
        args.info.bufferRect = {0, 0, 640, 480};
        args.picture = picture.data();
        args.output = output.data();
        args.format = &format;
        engine->Draw(args);
    }
};

void BM_FrameWithoutScripts(benchmark::State& state) {
    Scene scene(0);
    for (auto _ : state) {
        scene.Draw();
        benchmark::DoNotOptimize(scene.output.data());
    }
}
BENCHMARK(BM_FrameWithoutScripts)->Unit(benchmark::kMillisecond);

void BM_DrawThroughPython(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_DrawThroughPython)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace zorvik

BENCHMARK_MAIN();
