// TrackingInfo: built for every frame by the frame processor and handed to the engine.
#pragma once

#include <cstdint>

namespace zorvik {

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
};

struct TrackingInfo {
    uint32_t active = 0;  // the faceTracking switch (a byte in a word)
    RectF bufferRect;     // 0, 0, frame width, frame height
    RectF zoomRect;       // the smoothed zoom rectangle
    RectF slowFaceRect;   // the slow face location
    RectF fastFaceRect;   // the fast face location
};
static_assert(sizeof(TrackingInfo) == 17 * 4, "TrackingInfo is 17 words");

}  // namespace zorvik
