// The frame pipeline's hand-off to the animation engine. The pipeline does not depend on the
// engine: the engine registers its entry points here when it is created and clears them when it is
// destroyed. While none is registered, IsEngineActive is false, EngineAddReader returns 0 and the
// other calls do nothing.
#pragma once

#include <cstdint>

#include "frame/frame_format.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

struct EngineLink {
    bool (*isActive)() = nullptr;
    // Blocking: the engine draws the running animations on `picture` and writes `output`.
    void (*drawFrame)(uint32_t readerId, const TrackingInfo& info, uint8_t* picture,
                      uint8_t* output, const FrameFormat& format) = nullptr;
    // Blocking commands of the device I/O: a reader registers when it starts exchanging frames and
    // unregisters when it ends; script start threads load and shut down scripts (UTF-8 paths).
    uint32_t (*addReader)() = nullptr;
    void (*removeReader)(uint32_t readerId) = nullptr;
    void (*loadScript)(const char* path) = nullptr;
    void (*shutdownScript)(const char* path) = nullptr;
};

void SetEngineLink(const EngineLink& link);
void ClearEngineLink();

bool IsEngineActive();
void DrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture, uint8_t* output,
               const FrameFormat& format);
uint32_t EngineAddReader();
void EngineRemoveReader(uint32_t readerId);
void EngineLoadScript(const char* path);
void EngineShutdownScript(const char* path);

}  // namespace zorvik
