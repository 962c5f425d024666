// A small 24-bit frame for the engine's tests: a picture with a known pattern, an output payload
// filled with a marker byte, and the argument record of a draw-frame command over both.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_format.h"
#include "zorvik/engine/command.h"

namespace zorvik {

struct TestFrame {
    explicit TestFrame(uint32_t width = 8, uint32_t height = 6)
        : format{width * height * 3, width, height, kLayoutBgrBottomUp, 3},
          picture(format.length),
          output(format.length, 0xEE) {
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(i * 7 + 3);
        info.bufferRect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    }

    // The draw-frame record for `readerId`; the buffer rectangle is the whole frame.
    DrawFrameCmd Args(uint32_t readerId) {
        DrawFrameCmd args;
        args.readerId = readerId;
        args.info = info;
        args.picture = picture.data();
        args.output = output.data();
        args.format = &format;
        return args;
    }
    // Blue, green, red of pixel (x, y) of a payload (x from the left, y from the top).
    uint32_t PixelAt(const std::vector<uint8_t>& payload, uint32_t x, uint32_t y) const {
        const uint8_t* p = payload.data() + PixelOffset(format, x, y, 0);
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }

    FrameFormat format;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> output;
    TrackingInfo info;
};

}  // namespace zorvik
