// Draw steps of the engine without Python, next to a plain copy of the frame: the mixed step
// (frame in, scaleBuffer, ten rotated pictures with alpha, two texts, a keyer, frame out) and the
// picture step (frame in, scaleBuffer, N pictures, frame out) at two frame sizes, with bilinear,
// the fast bicubic and, in the same run, the reference bicubic. Times are wall time and the
// process's CPU time over all threads (Qt's raster engine may hand work to its own threads).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/blue_screen.h"
#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/frame_convert.h"
#include "zorvik/engine/draw/image_scale.h"
#include "zorvik/engine/draw/item_layers.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/draw/text_item.h"

namespace zorvik {

namespace {
const FrameFormat& Vga(uint32_t layout) {
    return *FindFrameFormatBySize(640, 480, layout);
}

const FrameFormat& Sized(int width, uint32_t layout) {
    return *FindFrameFormatBySize(width, width * 3 / 4, layout);
}

std::vector<uint8_t> Payload(const FrameFormat& format) {
    std::vector<uint8_t> payload(format.length);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
    }
    return payload;
}

// A 64 x 64 sprite: a disc with a soft edge on a transparent ground.
QImage Sprite() {
    QImage sprite(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int d2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
            const int a = d2 < 700 ? 255 : (d2 < 1024 ? (1024 - d2) * 255 / 324 : 0);
            sprite.setPixel(x, y, qPremultiply(qRgba(200, 80, 40, a)));
        }
    }
    return sprite;
}

struct DrawStepScene {
    const FrameFormat& format;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> output;
    FrameCanvas canvas;
    QImage sprite = Sprite();
    std::unique_ptr<CBlueScreen> keyer;
    TextItemArgs title, caption;

    explicit DrawStepScene(const FrameFormat& f)
        : format(f), payload(Payload(f)), output(f.length) {
        title.text = "Zorvik draws on the live picture";
        title.fontName = "DejaVu Sans";
        title.size = 18;
        title.width = 300;
        title.height = 60;
        title.hAlign = 1;
        caption = title;
        caption.text = "/home/user/pictures/holiday/a-rather-long-name.jpg";
        caption.size = 12;
        caption.trimming = 5;
        caption.width = 150;
        caption.height = 16;
        BeginCanvas(canvas, format, payload.data(), RectF{0, 0, 640, 480});
        keyer = createBlueScreen(canvas, 20);
        for (int i = 0; i < 3; ++i) {
            keyer->Foreground(FramePicture(canvas));  // learn the background
        }
        EndCanvas(canvas);
    }

    void Step(uint8_t highQuality) {
        BeginCanvas(canvas, format, payload.data(), RectF{0, 0, 640, 480});
        scaleBuffer(canvas, 20, 15, 280, 210, 0);
        for (int i = 0; i < 10; ++i) {
            ItemMatrixArgs args;
            args.tx = 30.0f + 28.0f * i;
            args.ty = 60.0f + 12.0f * (i % 4);
            args.centre = 1;
            args.w = 64;
            args.h = 64;
            args.sx = args.sy = 0.6f;
            args.angle = 17.0f * i;
            QTransform matrix = calcMatrix(nullptr, args);
            DrawBitmap(canvas, sprite, QRectF(0, 0, 64, 64),
                       {static_cast<uint8_t>(50 + 5 * i), 0, highQuality}, matrix, false);
        }
        QTransform titleMatrix = QTransform::fromTranslate(10, 10);
        drawTextAnimItem(canvas, title, {255, 255, 0, 90, 0, 1}, titleMatrix);
        QTransform captionMatrix = QTransform::fromTranslate(160, 220);
        drawTextAnimItem(canvas, caption, {255, 255, 255, 100, 0, 0}, captionMatrix);
        QTransform keyerMatrix(0.5, 0, 0, 0.5, 0, 0);  // the frame-sized foreground over the frame
        drawBSAnimItem(canvas, *keyer, {100, 0, highQuality}, keyerMatrix);
        WriteOutput(canvas, format, output.data());
        EndCanvas(canvas);
    }
};

void BM_PlainFrameCopy(benchmark::State& state) {
    const FrameFormat& format = Vga(kLayoutBgrBottomUp);
    const std::vector<uint8_t> payload = Payload(format);
    std::vector<uint8_t> output(format.length);
    for (auto _ : state) {
        std::memcpy(output.data(), payload.data(), payload.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainFrameCopy)->MeasureProcessCPUTime()->UseRealTime();

void BM_DrawStep(benchmark::State& state) {
    DrawStepScene scene(Vga(static_cast<uint32_t>(state.range(0))));
    const auto highQuality = static_cast<uint8_t>(state.range(1));
    for (auto _ : state) {
        scene.Step(highQuality);
        benchmark::DoNotOptimize(scene.output.data());
    }
}
// Arguments: layout (0 24-bit, 1 planar), high quality.
BENCHMARK(BM_DrawStep)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// How the pictures of the picture step are drawn.
enum PictureQuality { kBilinear = 0, kBicubic = 1, kBicubicReference = 2 };

// The picture step: N 64 x 64 pictures with alpha, each turned and scaled as scripts do (0.6 of
// its size in script units), all over the frame; `moving` turns each a little more every frame
// (nothing can be kept), else they stand still (a sticker or card: what items keep applies).
struct PictureScene {
    const FrameFormat& format;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> output;
    FrameCanvas canvas;
    QImage sprite = Sprite();
    CItemLayers layers;
    std::vector<int> owners;
    int frame = 0;

    PictureScene(const FrameFormat& f, int items)
        : format(f), payload(Payload(f)), output(f.length), owners(items) {}

    void Step(PictureQuality quality, bool moving) {
        BeginCanvas(
            canvas, format, payload.data(),
            RectF{0, 0, static_cast<float>(format.width), static_cast<float>(format.height)});
        scaleBuffer(canvas, 20, 15, 280, 210, 0);
        const int items = static_cast<int>(owners.size());
        for (int i = 0; i < items; ++i) {
            ItemMatrixArgs args;
            args.tx = 20.0f + static_cast<float>((i * 37) % 280);
            args.ty = 20.0f + static_cast<float>((i * 53) % 200);
            args.centre = 1;
            args.w = 64;
            args.h = 64;
            args.sx = args.sy = 0.6f;
            args.angle = 17.0f * static_cast<float>(i) + (moving ? 0.7f * frame : 0.0f);
            QTransform matrix = calcMatrix(nullptr, args);
            const uint8_t alpha = static_cast<uint8_t>(50 + i % 50);
            if (quality == kBicubicReference) {  // DrawBitmap's matrix, then the reference kernel
                matrix *=
                    QTransform(canvas.frameFromScript.x, 0, 0, canvas.frameFromScript.y, 0, 0);
                DrawBicubicReference(canvas.output, sprite, QRectF(0, 0, 64, 64), matrix,
                                     OpacityOfAlpha(alpha));
                continue;
            }
            DrawBitmap(canvas, sprite, QRectF(0, 0, 64, 64),
                       {alpha, 0, static_cast<uint8_t>(quality == kBicubic ? 1 : 0)}, matrix, false,
                       {&layers, CItemLayers::PictureItem(&owners[i], &sprite)});
        }
        WriteOutput(canvas, format, output.data());
        EndCanvas(canvas);
        ++frame;
    }
};

void BM_DrawPictures(benchmark::State& state) {
    PictureScene scene(Sized(static_cast<int>(state.range(0)), kLayoutBgrBottomUp),
                       static_cast<int>(state.range(2)));
    const auto quality = static_cast<PictureQuality>(state.range(1));
    const bool moving = state.range(3) != 0;
    scene.Step(quality, moving);  // still items keep their layers from the second frame on
    scene.Step(quality, moving);
    const size_t sampledBefore = scene.layers.Samplings();
    for (auto _ : state) {
        scene.Step(quality, moving);
        benchmark::DoNotOptimize(scene.output.data());
    }
    // Pictures sampled per frame (the rest blended what their item kept).
    state.counters["sampled"] = static_cast<double>(scene.layers.Samplings() - sampledBefore) /
                                static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
// Arguments: frame width (640: 640 x 480, 1280: 1280 x 960), quality (0 bilinear, 1 bicubic,
// 2 reference bicubic), pictures, moving.
BENCHMARK(BM_DrawPictures)
    ->ArgsProduct({{640, 1280}, {0, 1, 2}, {1, 10, 50}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// An opaque card of 320 x 240 pixels: a gradient.
QImage Card() {
    QImage card(320, 240, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            card.setPixel(x, y, qRgb(20 + x / 4, 40 + y / 3, 90 + (x + y) / 8));
        }
    }
    return card;
}

// The texts of a still card (a bold title and a caption, both with a shadow, as the "be right
// back" card draws them) over the frame: frame in, scaleBuffer, the two texts, frame out. Form 0
// draws them as text items do (rendered once, then blended), 1 with the reference form (QPainter
// on the frame every step), 2 draws no text (the fixed part), 3 draws an opaque card picture over
// the whole frame (high quality, through its kept layer) under the texts of form 0, as the card
// does, and 4 the card alone.
struct CardTextScene {
    const FrameFormat& format;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> output;
    FrameCanvas canvas;
    TextItemArgs title, caption;
    QImage card = Card();
    CItemLayers layers;

    explicit CardTextScene(const FrameFormat& f)
        : format(f), payload(Payload(f)), output(f.length) {
        title.text = "Be right back";
        title.fontName = "DejaVu Sans";
        title.size = 34;
        title.style = 1;
        title.hAlign = title.vAlign = 1;
        title.width = 320;
        title.height = 48;
        caption = title;
        caption.text = "Back in a moment...";
        caption.size = 15;
        caption.style = 2;
        caption.height = 24;
    }

    void Step(int form) {
        BeginCanvas(
            canvas, format, payload.data(),
            RectF{0, 0, static_cast<float>(format.width), static_cast<float>(format.height)});
        scaleBuffer(canvas, 0, 0, 320, 240, 0);
        QTransform titleMatrix = QTransform::fromTranslate(0, 132);
        QTransform captionMatrix = QTransform::fromTranslate(0, 180);
        if (form >= 3) {
            QTransform cardMatrix;
            DrawBitmap(canvas, card, card.rect(), {100, 0, 1}, cardMatrix, false,
                       {&layers, CItemLayers::PictureItem(&card, &card)});
        }
        if (form == 0 || form == 3) {
            drawTextAnimItem(canvas, title, {255, 255, 255, 100, 0, 1}, titleMatrix);
            drawTextAnimItem(canvas, caption, {200, 214, 240, 100, 0, 1}, captionMatrix);
        } else if (form == 1) {
            DrawTextItemReference(canvas, title, {255, 255, 255, 100, 0, 1}, titleMatrix);
            DrawTextItemReference(canvas, caption, {200, 214, 240, 100, 0, 1}, captionMatrix);
        }
        WriteOutput(canvas, format, output.data());
        EndCanvas(canvas);
    }
};

void BM_CardTexts(benchmark::State& state) {
    CardTextScene scene(Sized(static_cast<int>(state.range(0)), kLayoutBgrBottomUp));
    const int form = static_cast<int>(state.range(1));
    scene.Step(form);
    scene.Step(form);  // a still card blends its kept layer from the third frame on
    const size_t rendersBefore = scene.canvas.texts.Renders();
    for (auto _ : state) {
        scene.Step(form);
        benchmark::DoNotOptimize(scene.output.data());
    }
    // Texts rendered per frame (the rest blended what they kept).
    state.counters["rendered"] = static_cast<double>(scene.canvas.texts.Renders() - rendersBefore) /
                                 static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
// Arguments: frame width (640 or 1280), form (0 text items, 1 reference, 2 no text, 3 the card
// picture and the text items, 4 the card picture alone).
BENCHMARK(BM_CardTexts)
    ->ArgsProduct({{640, 1280}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_FrameIn(benchmark::State& state) {
    const FrameFormat& format = Vga(kLayoutBgrBottomUp);
    const std::vector<uint8_t> payload = Payload(format);
    for (auto _ : state) {
        QImage picture = CreateBitMapFromBuffer(format, payload.data());
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_FrameIn)->MeasureProcessCPUTime()->UseRealTime();

// The zoom of scaleBuffer alone (the part (20, 15, 280, 210) of the frame over the whole work
// picture, and the whole frame as it is), through ScaleImage on the calling thread and through its
// reference form, QPainter's smooth drawImage, whose raster engine may hand rows to Qt's threads:
// the process CPU shows what both cost.
template <bool kReference>
void BM_Zoom(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    const double f = width / 320.0;
    const QRectF part = state.range(1) != 0 ? QRectF(20 * f, 15 * f, 280 * f, 210 * f)
                                            : QRectF(0, 0, width, height);
    QImage frame = CreateBitMapFromBuffer(Sized(width, kLayoutBgrBottomUp),
                                          Payload(Sized(width, kLayoutBgrBottomUp)).data());
    QImage work = MakeCanvasImage(width, height, QImage::Format_RGB32);
    ImageScaleScratch scratch;
    for (auto _ : state) {
        if constexpr (kReference) {
            ScaleImageReference(work, QRectF(0, 0, width, height), frame, part);
        } else {
            ScaleImage(work, QRectF(0, 0, width, height), frame, part, scratch);
        }
        benchmark::DoNotOptimize(work.constBits());
    }
}
// Arguments: frame width, zoomed (1) or the whole frame (0).
BENCHMARK(BM_Zoom<false>)
    ->ArgsProduct({{640, 1280}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Zoom<true>)
    ->ArgsProduct({{640, 1280}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
