// The three zoom levels of the face tracking: each shows a bitmap of the resource library and
// hands a zoom value to the frame pipeline.
#pragma once

#include <array>

#include "resources/resource_ids.h"

namespace zorvik {

struct ZoomLevel {
    unsigned bitmapId;
    unsigned zoomValue;
};

inline constexpr std::array<ZoomLevel, 3> kZoomLevels{
    {{kZoomLevel0Bitmap, 0}, {kZoomLevel1Bitmap, 1}, {kZoomLevel2Bitmap, 2}}};
inline constexpr int kZoomLevelCount = static_cast<int>(kZoomLevels.size());

// A stored level brought into 0..2 (a negative one too).
constexpr int NormalisedZoomLevel(int level) {
    return (level % kZoomLevelCount + kZoomLevelCount) % kZoomLevelCount;
}
// A click on the zoom picture: the next level, after the last the first.
constexpr int NextZoomLevel(int level) {
    return (level + 1) % kZoomLevelCount;
}
// An up-down step of `delta` from `position`, wrapping at both ends.
constexpr int SteppedZoomLevel(int position, int delta) {
    return NormalisedZoomLevel(position + delta);
}

}  // namespace zorvik
