#include "zorvik/pipeline/engine_link.h"

#include <atomic>

namespace {
// Set once when the engine is created and cleared when it is destroyed; read by reader threads.
std::atomic<bool (*)()> g_isActive{nullptr};
std::atomic<decltype(EngineLink::drawFrame)> g_drawFrame{nullptr};
}  // namespace

void SetEngineLink(const EngineLink& link) {
    g_drawFrame.store(link.drawFrame, std::memory_order_release);
    g_isActive.store(link.isActive, std::memory_order_release);
}

void ClearEngineLink() {
    g_isActive.store(nullptr, std::memory_order_release);
    g_drawFrame.store(nullptr, std::memory_order_release);
}

bool IsEngineActive() {
    auto isActive = g_isActive.load(std::memory_order_acquire);
    return isActive && isActive();
}

void DrawFrame(uint32_t readerId, const TrackingInfo& info, uint8_t* picture, uint8_t* output,
               const FrameFormat& format) {
    if (auto draw = g_drawFrame.load(std::memory_order_acquire)) {
        draw(readerId, info, picture, output, format);
    }
}
