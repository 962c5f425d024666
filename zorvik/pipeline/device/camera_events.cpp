/*
 * Holds one process-wide handler and passes camera events to it; while none is set, they are
 * dropped.
 */
#include "zorvik/pipeline/device/camera_events.h"

#include <atomic>

namespace zorvik {

namespace {
std::atomic<CameraEventHandler> g_handler{nullptr};
}

void SetCameraEventHandler(CameraEventHandler handler) {
    g_handler.store(handler, std::memory_order_release);
}

void SendCameraEvent(uint32_t code, uint32_t clientProcessId) {
    // A single load serves both check and call, so a handler cleared in between cannot turn into a
    // null call.
    if (auto handler = g_handler.load(std::memory_order_acquire)) {
        handler(code, clientProcessId);
    }
}

}  // namespace zorvik
