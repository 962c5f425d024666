// The frame pipeline's hand-off to the animation engine. The pipeline does not depend on the
// engine: the engine registers its two entry points here when it is created and clears them when it
// is destroyed. While none is registered, IsEngineActive is false and DrawFrame does nothing.
#pragma once

#include <cstdint>

#include "zorvik/pipeline/frame_format.h"
#include "zorvik/pipeline/tracking_info.h"

struct EngineLink {
    bool (*isActive)() = nullptr;
    // Blocking: the engine draws the running animations on `picture` and writes `output`.
    void (*drawFrame)(uint32_t readerId, const TrackingInfo& info, uint8_t* picture,
                      uint8_t* output, const FrameFormat& format) = nullptr;
};

void SetEngineLink(const EngineLink& link);
void ClearEngineLink();

bool IsEngineActive();
void DrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture, uint8_t* output,
               const FrameFormat& format);
