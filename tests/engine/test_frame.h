// A small 24-bit frame for the engine's tests: a picture with a known pattern, an output payload
// filled with a marker byte, and the argument record of a draw-frame command over both.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_format.h"
#include "zorvik/engine/command.h"

namespace zorvik {

struct TestFrame {
    explicit TestFrame(uint32_t width = 8, uint32_t height = 6);

    // The draw-frame record for `readerId`; the buffer rectangle is the whole frame.
    DrawFrameCmd Args(uint32_t readerId);
    // Blue, green, red of pixel (x, y) of a payload (x from the left, y from the top).
    uint32_t PixelAt(const std::vector<uint8_t>& payload, uint32_t x, uint32_t y) const;

    FrameFormat format;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> output;
    TrackingInfo info;
};

}  // namespace zorvik
