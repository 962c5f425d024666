// The frame's way through a draw step with the shortcuts the canvas takes (the frame converted
// only when read, zooms drawn straight into the output, an output that a draw overwrites whole not
// written first, and an output nothing drew on handed out as the payload itself) against the way
// without them: every step's output converted from the payload, each item sampled afresh, and the
// output always converted back.
#include <gtest/gtest.h>

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame_format.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/frame_convert.h"
#include "zorvik/engine/draw/item_layers.h"

namespace zorvik {

namespace {

enum class Draw {
    Card,        // an opaque picture over the whole frame, high quality, opaque
    FadingCard,  // the same at 60 % (blended, never copied)
    Sticker,     // a picture with alpha on part of the frame, high quality
    Painted,     // a bilinear picture drawn by QPainter (not kept)
    FramePart,   // a part of the frame as it came in, read after the draws before it
    ZoomedPart,  // a part of the zoomed frame, likewise
};

struct Case {
    const char* name;
    std::vector<Draw> draws;
};

QImage Picture(int width, int height, uint32_t seed, bool opaque) {
    EnsureGuiApplication();
    const std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(width) * height * 4, seed);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
            const uint32_t alpha = opaque ? 255u : p[3];
            row[x] = alpha << 24 | (p[2] * alpha / 255) << 16 | (p[1] * alpha / 255) << 8 |
                     (p[0] * alpha / 255);
        }
    }
    return picture;
}

class StepRunner {
public:
    explicit StepRunner(bool shortcuts) : m_shortcuts(shortcuts) {}

    // One frame: the zoom (the whole frame or the tracker's middle three quarters), the draws, the
    // output written into a payload of the frame's format.
    std::vector<uint8_t> Step(const FrameFormat& format, const std::vector<uint8_t>& payload,
                              bool zoom, const std::vector<Draw>& draws) {
        const RectF whole{0, 0, static_cast<float>(format.width),
                          static_cast<float>(format.height)};
        EXPECT_TRUE(BeginCanvas(m_canvas, format, payload.data(), whole));
        if (zoom) {
            scaleBuffer(m_canvas, 40, 30, 240, 180, 0);
        } else {
            scaleBuffer(m_canvas, 0, 0, 320, 240, 0);
        }
        if (!m_shortcuts) {
            OutputPicture(m_canvas);  // the output written from the frame before any draw
        }
        for (size_t i = 0; i < draws.size(); ++i) {
            DrawOne(draws[i], static_cast<uint32_t>(i));
        }
        std::vector<uint8_t> out(format.length, 0xa5);
        if (m_shortcuts) {
            WriteOutput(m_canvas, format, out.data());
        } else {
            CopyBitmapToBuffer(OutputPicture(m_canvas), format, out.data());
        }
        EndCanvas(m_canvas);
        return out;
    }

    CItemLayers& Layers() { return m_layers; }
    QTransform CardMatrix() const {
        return QTransform::fromScale(320.0 / m_card.width(), 240.0 / m_card.height());
    }
    const QImage& Card() const { return m_card; }

private:
    void DrawOne(Draw draw, uint32_t occurrence) {
        DrawOptions options;
        options.highQuality = 1;
        const ItemLayerSlot kept =
            m_shortcuts
                ? ItemLayerSlot{&m_layers, CItemLayers::PictureItem(this, &m_card, occurrence)}
                : ItemLayerSlot{};
        QTransform matrix;
        switch (draw) {
            case Draw::Card:
            case Draw::FadingCard:
                options.alpha = draw == Draw::Card ? 100 : 60;
                matrix = CardMatrix();
                DrawBitmap(m_canvas, m_card, m_card.rect(), options, matrix, false, kept);
                break;
            case Draw::Sticker:
                matrix = QTransform::fromTranslate(70, 40).rotate(20);
                DrawBitmap(m_canvas, m_sticker, m_sticker.rect(), options, matrix, false,
                           m_shortcuts ? ItemLayerSlot{&m_layers, CItemLayers::PictureItem(
                                                                      this, &m_sticker, occurrence)}
                                       : ItemLayerSlot{});
                break;
            case Draw::Painted:
                options.highQuality = 0;
                options.alpha = 80;
                matrix = QTransform::fromTranslate(150, 100).scale(1.5, 1.2);
                DrawBitmap(m_canvas, m_sticker, m_sticker.rect(), options, matrix, false);
                break;
            case Draw::FramePart:
            case Draw::ZoomedPart:
                matrix = QTransform::fromTranslate(200, 20);
                drawBufferAnimItem(m_canvas, 10, 10, 100, 80, options,
                                   draw == Draw::ZoomedPart ? 1 : 0, matrix);
                break;
        }
    }

    bool m_shortcuts;
    FrameCanvas m_canvas;
    CItemLayers m_layers;
    QImage m_card = Picture(64, 48, 11, true);
    QImage m_sticker = Picture(40, 30, 12, false);
};

}  // namespace

TEST(FrameOutput, TheShortcutsGiveTheOutputOfTheFullWay) {
    const Case cases[] = {
        {"no items", {}},
        {"only the card", {Draw::Card}},
        {"a fading card", {Draw::FadingCard}},
        {"the card and a sticker", {Draw::Card, Draw::Sticker}},
        {"a sticker, then the card", {Draw::Sticker, Draw::Card}},
        {"the card and a QPainter draw", {Draw::Card, Draw::Painted}},
        {"the frame's parts over the card", {Draw::Card, Draw::FramePart, Draw::ZoomedPart}},
        {"the frame's parts alone", {Draw::ZoomedPart, Draw::FramePart}},
        {"only a QPainter draw", {Draw::Painted}},
    };
    for (const Case& c : cases) {
        for (const uint32_t layout : {kLayoutBgrBottomUp, kLayoutPlanar420}) {
            for (const auto& [width, height] : {std::pair{320u, 240u}, std::pair{640u, 480u}}) {
                for (const bool zoom : {false, true}) {
                    const FrameFormat& format = *FindFrameFormatBySize(width, height, layout);
                    StepRunner shortcuts(true), fullWay(false);
                    // Four frames: the kept layers are made on the second and blended from the
                    // third on.
                    for (uint32_t frame = 0; frame < 4; ++frame) {
                        const std::vector<uint8_t> payload = RandomBytes(format.length, frame + 1);
                        const std::string what =
                            std::string(c.name) + ", layout " + std::to_string(layout) + ", " +
                            std::to_string(width) + " wide, zoom " + std::to_string(zoom) +
                            ", frame " + std::to_string(frame);
                        ASSERT_TRUE(shortcuts.Step(format, payload, zoom, c.draws) ==
                                    fullWay.Step(format, payload, zoom, c.draws))
                            << what;
                    }
                }
            }
        }
    }
}

// The card of the cases above is drawn by copying its kept layer over the whole output (so the
// shortcut is taken there); a fading card, a card that does not cover the frame, or one whose
// draw changed is not.
TEST(FrameOutput, OnlyAnOpaqueKeptLayerOverTheWholeFrameOverwritesIt) {
    const FrameFormat& format = *FindFrameFormatBySize(640, 480, kLayoutBgrBottomUp);
    StepRunner runner(true);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        runner.Step(format, RandomBytes(format.length, frame), false, {Draw::Card});
    }
    const CItemLayers::Item card = CItemLayers::PictureItem(&runner, &runner.Card(), 0);
    const QSize size(640, 480);
    const QTransform toFrame = runner.CardMatrix() * QTransform::fromScale(2, 2);
    const QRectF source = runner.Card().rect();
    const QImage& picture = runner.Card();
    EXPECT_TRUE(runner.Layers().Overwrites(card, size, picture, source, toFrame, 1.0f));
    EXPECT_FALSE(runner.Layers().Overwrites(card, size, picture, source, toFrame, 0.99f));
    EXPECT_FALSE(runner.Layers().Overwrites(card, size, picture, source,
                                            toFrame * QTransform::fromTranslate(1, 0), 1.0f));
    EXPECT_FALSE(runner.Layers().Overwrites(card, QSize(320, 240), picture, source, toFrame, 1.0f));
    EXPECT_FALSE(runner.Layers().Overwrites(CItemLayers::PictureItem(&runner, &runner.Card(), 1),
                                            size, picture, source, toFrame, 1.0f));
    for (uint32_t frame = 0; frame < 3; ++frame) {
        runner.Step(format, RandomBytes(format.length, frame), false, {Draw::FadingCard});
    }
    EXPECT_FALSE(runner.Layers().Overwrites(card, size, picture, source, toFrame, 0.6f));
}

}  // namespace zorvik
