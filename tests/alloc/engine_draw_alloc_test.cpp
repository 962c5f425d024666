// The engine's draw step allocates nothing once a few frames of one size have passed: the frame
// goes through CMovique::Draw, as on the engine thread, to a world written in C++ that does per
// frame what a script does through basic_anim: the tracker's zoom, loaded pictures standing still
// and turning, a text item, a snapshot and a part of the frame. A change of the frame size may
// allocate on the frames that follow it, and nothing once they are steady.
//
// One library allocates on its own: a low-quality draw whose picture or matrix changed goes
// through QPainter (its smooth transform is the pixels these draws must keep), and every QPainter
// makes its private state, its paint engine's state and its span and clip buffers afresh. Those
// draws are counted apart, against a bound per draw.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/alloc/allocation_counter.h"
#include "tests/alloc/moving_frames.h"
#include "tests/support/test_application.h"
#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/draw/text_item.h"
#include "zorvik/engine/movique.h"

namespace zorvik {

namespace {

constexpr int kWarmUpFrames = 5;
constexpr int kCountedFrames = 20;

// What the scene's world draws; set before the engine makes the world.
struct SceneSettings {
    std::string pictureName;  // a loaded picture file
    // Adds a turning low-quality picture and a low-quality part of the frame: the draws that go
    // through QPainter every frame.
    bool painterDraws = false;
};
constexpr int kPainterDrawsPerFrame = 2;
const SceneSettings* g_settings = nullptr;

class SceneReader final : public IWorldReader {};

// Draws the scene of one script every frame.
class SceneWorld final : public IScriptWorld {
public:
    explicit SceneWorld(CMovique& engine) : m_engine(engine) {
        m_title.text = "Zorvik draws on the live picture";
        m_title.fontName = "DejaVu Sans";
        m_title.size = 18;
        m_title.width = 300;
        m_title.height = 60;
        m_title.hAlign = 1;
    }

    void Start() override {}
    void LoadScript(const std::string&) override {
        for (const int& item : m_pictureItems) {
            m_engine.Pictures().loadImage(g_settings->pictureName, &item, nullptr);
        }
    }
    void ShutdownScript(const std::string&) override {}
    std::unique_ptr<IWorldReader> AddReader() override { return std::make_unique<SceneReader>(); }
    void RemoveReader(IWorldReader&) override {}
    bool IsScriptsActive() override { return true; }

    void Draw(IWorldReader&) override {
        FrameCanvas& canvas = m_engine.Canvas();
        const RectF zoom = m_engine.Geometry().calculatedZoom;
        scaleBuffer(canvas, zoom.x, zoom.y, zoom.width, zoom.height, 0);
        if (!m_snapshot) {  // taken once, drawn every frame
            m_snapshot = m_engine.Pictures().createSnapAnimItem(canvas, 40, 40, 80, 60, 1, 1, 0);
        }
        // Still in low and high quality (each kept by its item), turning in high quality, and
        // with painterDraws turning in low quality.
        const int pictures = g_settings->painterDraws ? 4 : 3;
        for (int i = 0; i < pictures; ++i) {
            const bool turning = i >= 2;
            const auto highQuality = static_cast<uint8_t>(i == 1 || i == 2);
            ItemMatrixArgs args;
            args.tx = 40.0f + 60.0f * i;
            args.ty = 80.0f + 20.0f * (i % 2);
            args.centre = 1;
            args.w = 64;
            args.h = 64;
            args.sx = args.sy = 0.7f;
            args.angle = 25.0f * i + (turning ? 3.0f * m_frame : 0.0f);
            QTransform matrix = calcMatrix(nullptr, args);
            const DrawOptions options{80, 0, highQuality};
            m_engine.Pictures().drawImgAnimItem(canvas, g_settings->pictureName, options, 0, matrix,
                                                &m_pictureItems[i]);
        }
        QTransform snapshotMatrix = QTransform::fromTranslate(200, 150);
        m_engine.Pictures().drawSnapAnimItem(canvas, *m_snapshot, {100, 0, 1}, snapshotMatrix);
        QTransform partMatrix = QTransform::fromTranslate(10, 150);
        drawBufferAnimItem(canvas, 100, 100, 60, 45, {70, 1, 1}, 1, partMatrix);
        if (g_settings->painterDraws) {
            QTransform lowPartMatrix = QTransform::fromTranslate(100, 180);
            drawBufferAnimItem(canvas, 120, 90, 60, 45, {70, 0, 0}, 1, lowPartMatrix);
        }
        QTransform titleMatrix = QTransform::fromTranslate(10, 10);
        drawTextAnimItem(canvas, m_title, {255, 255, 0, 90, 0, 1}, titleMatrix);
        ++m_frame;
    }

private:
    CMovique& m_engine;
    int m_pictureItems[4] = {};
    std::optional<uint32_t> m_snapshot;
    TextItemArgs m_title;
    int m_frame = 0;
};

std::unique_ptr<IScriptWorld> MakeSceneWorld(CMovique& engine) {
    return std::make_unique<SceneWorld>(engine);
}

// A 64 x 64 picture with alpha: a disc with a soft edge.
QImage Sprite() {
    QImage sprite(64, 64, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 80, 40, 230));
    painter.setPen(QPen(QColor(20, 20, 200), 4));
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    return sprite;
}

class EngineDrawAllocation : public testing::TestWithParam<uint32_t> {
protected:
    static void SetUpTestSuite() { TestApplication(); }  // fonts and the text item need it

    EngineDrawAllocation() : engine(MakeSceneWorld, EngineCallbacks{}, failures) {
        settings.pictureName = dir.filePath("sprite.png").toStdString();
        EXPECT_TRUE(Sprite().save(QString::fromStdString(settings.pictureName)));
        g_settings = &settings;
        engine.AddReader(&readerId);
        engine.LoadScript("scene.py");
    }
    ~EngineDrawAllocation() override { g_settings = nullptr; }

    // Draws frame `frame` of the size, the frame processed where it lies as a reader hands it
    // over, with the tracker's zoom on the middle of the frame.
    void DrawFrame(const FrameFormat& format, int frame) {
        PaintMovingFrame(payload, format, frame);
        const float w = static_cast<float>(format.width), h = static_cast<float>(format.height);
        DrawFrameCmd record;
        record.readerId = readerId;
        record.info.active = 1;
        record.info.bufferRect = {0, 0, w, h};
        record.info.zoomRect = {w / 8 + static_cast<float>(frame % 5), h / 8, w * 0.6f, h * 0.6f};
        record.info.slowFaceRect = record.info.fastFaceRect = record.info.zoomRect;
        record.picture = payload.data();
        record.output = payload.data();
        record.format = &format;
        engine.Draw(record);
    }

    // Draws the warm-up frames of the size, then counts the allocations of the steady ones.
    void ExpectSteadyFramesAllocateNothing(const FrameFormat& format) {
        for (int frame = 0; frame < kWarmUpFrames; ++frame) {
            DrawFrame(format, frame);
        }
        alloc_count::CAllocationWindow window;
        for (int frame = 0; frame < kCountedFrames; ++frame) {
            DrawFrame(format, kWarmUpFrames + frame);
        }
        EXPECT_EQ(window.Allocations(), 0u) << window.Stacks();
        EXPECT_EQ(failures.str(), "") << "every frame was drawn";
    }

    QTemporaryDir dir;
    SceneSettings settings;
    std::ostringstream failures;
    CMovique engine;
    uint32_t readerId = 0;
    std::vector<uint8_t> payload;
};

TEST_P(EngineDrawAllocation, SteadyFramesAllocateNothing) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    ASSERT_TRUE(engine.IsWorldReady());
    ExpectSteadyFramesAllocateNothing(*FindFrameFormatBySize(640, 480, GetParam()));
    ASSERT_NE(engine.Pictures().FindSnapshot(0), nullptr);
}

TEST_P(EngineDrawAllocation, AfterASizeChangeSteadyFramesAllocateNothing) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    ExpectSteadyFramesAllocateNothing(*FindFrameFormatBySize(640, 480, GetParam()));
    {
        SCOPED_TRACE("1280 x 960");
        ExpectSteadyFramesAllocateNothing(*FindFrameFormatBySize(1280, 960, GetParam()));
    }
    {
        SCOPED_TRACE("back to 640 x 480");
        ExpectSteadyFramesAllocateNothing(*FindFrameFormatBySize(640, 480, GetParam()));
    }
}

// QPainter's own blocks: its private state and its engine's state as it begins, the span and
// clip buffers of a smooth transformed draw. Six or seven a draw at 640 x 480 on this system.
constexpr uint64_t kPainterAllocationsPerDraw = 8;

TEST_P(EngineDrawAllocation, LowQualityDrawsThatChangeAllocateOnlyInsideQPainter) {
    if (!alloc_count::Available()) {
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";
    }
    settings.painterDraws = true;
    const FrameFormat& format = *FindFrameFormatBySize(640, 480, GetParam());
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        DrawFrame(format, frame);
    }
    alloc_count::CAllocationWindow window;
    for (int frame = 0; frame < kCountedFrames; ++frame) {
        DrawFrame(format, kWarmUpFrames + frame);
    }
    EXPECT_LE(window.Allocations(),
              uint64_t{kCountedFrames} * kPainterDrawsPerFrame * kPainterAllocationsPerDraw)
        << window.Stacks();
    EXPECT_NE(window.Stacks().find("QPainter"), std::string::npos) << window.Stacks();
}

INSTANTIATE_TEST_SUITE_P(Layouts, EngineDrawAllocation,
                         testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420));

}  // namespace

}  // namespace zorvik
