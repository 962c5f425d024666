// A payload's picture as planar 4:2:0, the form Y4M files and V4L2 loopback devices take: the
// recorders, the viewer's recording and zorvik-render's Y4M output share it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_format.h"

namespace zorvik {

// Layout 1: the payload itself. Layout 0: the payload converted (BgrBottomUpToPlanar420) into
// `scratch`, which is resized to width x height x 3 / 2 bytes. Other layouts have no such
// picture: nullptr.
const uint8_t* AsPlanar420(const uint8_t* payload, const FrameFormat& format,
                           std::vector<uint8_t>& scratch);

}  // namespace zorvik
