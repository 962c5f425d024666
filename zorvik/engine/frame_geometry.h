// What the scripts see of a frame: the face-tracking flag and four rectangles in script
// coordinates, where every frame is 320 x 240 units.
#pragma once

#include <cstdint>

#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

// Read by the scripts through basic_anim (isFaceTrackingActive, getBufferRect, getCalculatedZoom,
// getSlowFaceLocation, getFastFaceLocation).
struct FrameGeometry {
    uint32_t faceTrackingActive = 0;  // a byte in a word
    RectF bufferRect;
    RectF calculatedZoom;
    RectF slowFaceLocation;
    RectF fastFaceLocation;
};
static_assert(sizeof(FrameGeometry) == 17 * 4, "the geometry is 17 words");

// The geometry of one frame, its rectangles scaled from frame pixels by `scriptFromFrame`. Without
// face tracking the zoom and face rectangles are the buffer rectangle.
FrameGeometry ComputeFrameGeometry(const TrackingInfo& info, const ScaleXY& scriptFromFrame);

}  // namespace zorvik
