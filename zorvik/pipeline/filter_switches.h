// FilterSwitches: the one shared record of the pipeline's switches. The user-interface thread
// writes each field; reader threads read them on every frame without a lock, so each is an atomic
// used with relaxed ordering (a plain byte's behaviour without the data race).
#pragma once

#include <atomic>
#include <cstdint>

#include "common/ref_object.h"

namespace zorvik {

struct FilterSwitches : CRefObject {
    template <typename T>
    struct Relaxed {
        std::atomic<T> value{};
        T operator=(T v) noexcept {
            value.store(v, std::memory_order_relaxed);
            return v;
        }
        operator T() const noexcept { return value.load(std::memory_order_relaxed); }
    };

    Relaxed<bool> faceTracking;
    Relaxed<bool> showFaceLocation;
    Relaxed<bool> noiseFilter;
    Relaxed<bool> solarize;
    Relaxed<bool> inverse;
    Relaxed<bool> edgeDetection;
    Relaxed<bool> debugSwitch1;
    Relaxed<bool> debugSwitch2;
    Relaxed<bool> debugSwitch3;
    Relaxed<bool> cameraEventsEnabled;
    Relaxed<uint32_t> zoomLevel;
};

}  // namespace zorvik
