#include "tests/draw/draw_test_support.h"

#include <QGuiApplication>
#include <random>
#include <stdexcept>

void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "draw_tests";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        new QGuiApplication(argc, argv);  // lives for the test process
    }
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

CanvasFixture::CanvasFixture(uint32_t width, uint32_t height,
                             uint32_t (*colourOf)(uint32_t, uint32_t)) {
    const FrameFormat* format = FindFrameFormatBySize(width, height, kLayoutBgrBottomUp);
    if (format == nullptr) {
        throw std::invalid_argument("no such frame size");
    }
    payload = MakeBgrPayload(*format, colourOf);
    const RectF whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (!BeginCanvas(canvas, *format, payload.data(), whole)) {
        throw std::runtime_error("BeginCanvas failed");
    }
}
