// ZoomCrop: scales the part `zoom` (left, top, right, bottom in pixels) of the source up to the
// whole frame with bilinear interpolation in 12.20 fixed point. A zoom wider than 0.999 of the
// frame, one that does not lie inside the frame, or a frame of another layout is copied unchanged.
#pragma once

#include <vector>

#include "zorvik/pipeline/frame_view.h"
#include "zorvik/pipeline/tracker/tracker_rects.h"

// Column tables and the interpolated row kept between frames.
struct ZoomCropState {
    std::vector<uint32_t> column;    // per output column: source column (layout 1: luma)
    std::vector<uint32_t> fraction;  // per output column: 20-bit fraction
    std::vector<uint8_t> row;        // the vertically interpolated source row
};

void ZoomCrop(ConstFrameView source, uint8_t* destination, const RectD& zoom, ZoomCropState& state);

// The plain form, sample by sample: the reference the fast form must match byte for byte.
void ZoomCropReference(ConstFrameView source, uint8_t* destination, const RectD& zoom);
