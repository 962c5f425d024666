// Invert: every byte of the frame (all layouts, all planes) becomes 255 - byte.
#pragma once

#include "zorvik/pipeline/frame_view.h"

void Invert(FrameView image);
