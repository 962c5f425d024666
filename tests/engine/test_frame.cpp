/*
 * Builds frames whose output differs from their picture until something is drawn, lends both
 * buffers to a draw command by pointer, and reads single pixels back.
 */
#include "test_frame.h"

namespace zorvik {

TestFrame::TestFrame(uint32_t width, uint32_t height)
    : format{width * height * 3, width, height, kLayoutBgrBottomUp, 3},
      picture(format.length),
      output(format.length, 0xEE) {
    for (size_t i = 0; i < picture.size(); ++i) {
        // Wraps at 256: byte 36 is 255 and byte 37 is 6. The pattern repeats only after 256 bytes.
        picture[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    info.bufferRect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

DrawFrameCmd TestFrame::Args(uint32_t readerId) {
    DrawFrameCmd args;
    args.readerId = readerId;
    args.info = info;
    args.picture = picture.data();
    args.output = output.data();
    args.format = &format;
    return args;
}

uint32_t TestFrame::PixelAt(const std::vector<uint8_t>& payload, uint32_t x, uint32_t y) const {
    const uint8_t* p = payload.data() + PixelOffset(format, x, y, 0);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

}  // namespace zorvik
