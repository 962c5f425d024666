// The face tracker's debug thumbnails: the difference map, its levels stretched, in the top-left
// corner, and below it the same map blended with the tracker's reference map.
#pragma once

#include <vector>

#include "frame/frame_view.h"

namespace zorvik {

// `reference` may have no data (no reference yet). `scratch` keeps its capacity between frames.
void DrawDebugThumbnails(FrameView out, ConstFrameView map, ConstFrameView reference,
                         std::vector<uint8_t>& scratch);

}  // namespace zorvik
