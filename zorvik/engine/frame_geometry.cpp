/*
 * Scales a frame's tracking rectangles into script units, the two axes separately: with both
 * factors 0.5, an x of 100 becomes 50.
 */
#include "zorvik/engine/frame_geometry.h"

namespace zorvik {

namespace {

RectF ToScript(const RectF& r, const ScaleXY& s) {
    return RectF{r.x * s.x, r.y * s.y, r.width * s.x, r.height * s.y};
}

}  // namespace

FrameGeometry ComputeFrameGeometry(const TrackingInfo& info, const ScaleXY& scriptFromFrame) {
    FrameGeometry g;
    g.faceTrackingActive = info.active;
    g.bufferRect = ToScript(info.bufferRect, scriptFromFrame);
    if (info.active) {
        g.calculatedZoom = ToScript(info.zoomRect, scriptFromFrame);
        g.slowFaceLocation = ToScript(info.slowFaceRect, scriptFromFrame);
        g.fastFaceLocation = ToScript(info.fastFaceRect, scriptFromFrame);
    } else {
        // Copies the rectangle scaled above, so it must not go through ToScript a second time.
        g.calculatedZoom = g.slowFaceLocation = g.fastFaceLocation = g.bufferRect;
    }
    return g;
}

}  // namespace zorvik
