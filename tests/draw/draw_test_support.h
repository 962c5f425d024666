// Small helpers of the drawing tests: payloads, canvases and pixel reads.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "frame/frame_format.h"
#include "zorvik/engine/draw/frame_canvas.h"

namespace zorvik {

// A QGuiApplication for the tests that lay out text (fonts need one).
void EnsureGuiApplication();

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed);

// A 24-bit frame payload of `format` filled by colourOf(x, y) -> 0xRRGGBB.
template <typename F>
std::vector<uint8_t> MakeBgrPayload(const FrameFormat& format, F colourOf) {
    std::vector<uint8_t> payload(format.length);
    for (uint32_t y = 0; y < format.height; ++y) {
        for (uint32_t x = 0; x < format.width; ++x) {
            const uint32_t c = colourOf(x, y);
            payload[PixelOffset(format, x, y, 0)] = static_cast<uint8_t>(c);
            payload[PixelOffset(format, x, y, 1)] = static_cast<uint8_t>(c >> 8);
            payload[PixelOffset(format, x, y, 2)] = static_cast<uint8_t>(c >> 16);
        }
    }
    return payload;
}

// A canvas over a 24-bit frame of the table's size w x h, begun; the payload lives in the fixture.
struct CanvasFixture {
    CanvasFixture(uint32_t width, uint32_t height, uint32_t (*colourOf)(uint32_t, uint32_t));
    std::vector<uint8_t> payload;
    FrameCanvas canvas;
};

// The text of the CAppException that `action` throws, or "" when none.
template <typename F>
std::string ThrownText(F action) {
    try {
        action();
    } catch (const CAppException& e) {
        return e.what();
    }
    return "";
}

// 0xRRGGBB of a picture pixel.
inline uint32_t Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xffffffu;
}

}  // namespace zorvik
