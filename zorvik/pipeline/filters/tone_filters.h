// The filters that ProcessFrame runs on the noise-filtered picture, in their order: EdgeDetect,
// Solarize, Invert. Where the layout allows, neighbours run as one pass over the frame: in layout
// 0 Solarize and Invert are one byte map, and EdgeDetect takes that map's bytes straight from each
// edge strength; in layout 1 Invert is folded into Solarize's stores.
#pragma once

#include "frame/frame_view.h"
#include "zorvik/pipeline/filters/edge_detect.h"

namespace zorvik {

struct ToneSwitches {
    bool edgeDetection = false, solarize = false, inverse = false;
};

void RunToneFilters(FrameView image, const ToneSwitches& switches, EdgeDetectState& state);

// The filters' plain forms one after another: the reference RunToneFilters must match byte for
// byte (packed frames only, as EdgeDetectReference).
void RunToneFiltersReference(FrameView image, const ToneSwitches& switches);

}  // namespace zorvik
