/*
 * Converts between two row orders and two colour layouts in at most two steps. I420 output is a
 * copy or one conversion, while BGR output ends with a row flip, after a conversion into scratch
 * when the camera is planar.
 */
#include "driver/daemon/pipewire_frames.h"

#include <cstring>

#include "frame/layout_convert.h"

namespace zorvik::velmora {

namespace {

// Layout 0 stores the rows bottom-up; a consumer wants them top-down.
void FlipRows(const uint8_t* bottomUp, uint32_t width, uint32_t height, uint8_t* topDown) {
    const size_t row = size_t{width} * 3;
    for (uint32_t y = 0; y < height; ++y) {
        // With 480 rows, output row 0 comes from input row 479. The buffers must not overlap.
        std::memcpy(topDown + y * row, bottomUp + (height - 1 - y) * row, row);
    }
}

}  // namespace

// For 640x480, I420 takes 460800 bytes (a full luma plane and two quarter-size chroma planes) and
// BGR 921600.
uint32_t ConsumerFrameSize(ConsumerFormat format, uint32_t width, uint32_t height) {
    return format == ConsumerFormat::kI420 ? width * height * 3 / 2 : width * height * 3;
}

uint32_t ConsumerStride(ConsumerFormat format, uint32_t width) {
    return format == ConsumerFormat::kI420 ? width : width * 3;
}

ConsumerFormat NativeConsumerFormat(uint32_t layout) {
    return layout == kLayoutPlanar420 ? ConsumerFormat::kI420 : ConsumerFormat::kBgr;
}

void WriteConsumerFrame(const uint8_t* payload, const FrameFormat& camera, ConsumerFormat format,
                        uint8_t* out, std::vector<uint8_t>& scratch) {
    const uint32_t width = camera.width, height = camera.height;
    const bool planar = camera.layout == kLayoutPlanar420;
    if (format == ConsumerFormat::kI420) {
        if (planar) {
            std::memcpy(out, payload, camera.length);
        } else {
            BgrBottomUpToPlanar420(payload, width, height, out);
        }
        return;
    }
    if (planar) {
        // The converter writes bottom-up, so its result needs room of its own before the flip;
        // later frames of the same size reuse the allocation.
        scratch.resize(size_t{width} * height * 3);
        Planar420ToBgrBottomUp(payload, camera.length, width, height, scratch.data());
        payload = scratch.data();
    }
    FlipRows(payload, width, height, out);
}

}  // namespace zorvik::velmora
