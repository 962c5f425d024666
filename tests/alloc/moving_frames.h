// Frames for the allocation tests: payloads of a frame format whose pattern moves from frame to
// frame, so that the face tracker, the noise filter and the motion map see change. None carries
// the mark of a frame the program produced (that frame would be answered with the held one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/frame_format.h"

namespace zorvik {

inline void PaintMovingFrame(std::vector<uint8_t>& payload, const FrameFormat& format, int frame) {
    payload.resize(format.length);
    const size_t shift = static_cast<size_t>(frame) * 13;
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(((i + shift) * 7) ^ ((i + shift) >> 9));
    }
    payload[0] &= 0xFE;
}

}  // namespace zorvik
