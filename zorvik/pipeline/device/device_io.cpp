/*
 * Forwards the program's device calls to one CDeviceIOListener kept in a holder. StartDeviceIO
 * installs the camera-event handler and creates the listener; the later calls fetch it through
 * Listener() and, when there is none, do nothing or answer Unknown or false. The filter setters
 * write one field of its FilterSwitches, chosen by a member pointer.
 */
#include "zorvik/pipeline/device/device_io.h"

#include <memory>

#include "common/singleton_holder.h"
#include "zorvik/pipeline/device/camera_events.h"
#include "zorvik/pipeline/device/device_io_listener.h"
#include "zorvik/pipeline/device/listener_holder.h"
#include "zorvik/pipeline/device/script_start.h"

namespace zorvik {

namespace {

CSingletonHolder<CDeviceIOListener> g_listener;

// The listener is handed over only after SetUp and Start, in that order; if either throws, it is
// destroyed here.
std::unique_ptr<CDeviceIOListener> MakeListener(IFrameEngine& engine,
                                                const DeviceIOPauses& pauses) {
    auto listener = std::make_unique<CDeviceIOListener>(engine, pauses);
    listener->SetUp();
    listener->Start();
    return listener;
}

// A switch that decides whether frames are processed: the driver hears of the change.
template <typename Field>
void SetProcessingSwitch(Field FilterSwitches::*field, bool on) {
    // Without a listener the value is not stored anywhere, so a switch set before StartDeviceIO is
    // lost.
    if (CDeviceIOListener* listener = Listener()) {
        listener->Switches().*field = on;
        // Comes after the write, so that the new value is in place when it runs.
        listener->UpdateProcessing();
    }
}

// Value is deduced apart from Field, so the argument need not have the field's exact type, only be
// assignable to it.
template <typename Field, typename Value>
void SetSwitch(Field FilterSwitches::*field, Value value) {
    if (CDeviceIOListener* listener = Listener()) {
        listener->Switches().*field = value;
    }
}

}  // namespace

void CreateListener(IFrameEngine& engine, const DeviceIOPauses& pauses) {
    g_listener.Create([&engine, &pauses] { return MakeListener(engine, pauses); });
}

CDeviceIOListener* Listener() {
    return g_listener.Get();
}

void StartDeviceIO(CameraEventHandler handler, IFrameEngine& engine, DeviceIOPauses pauses) {
    // Set before the listener starts, so that its first events already find the handler.
    SetCameraEventHandler(handler);
    CreateListener(engine, pauses);
}

// The holder is not cleared here, so this call by itself does not make Listener() return null.
void StopDeviceIO() {
    if (CDeviceIOListener* listener = Listener()) {
        listener->Stop();
    }
}

void StartScriptAsync(const std::string& scriptPath, bool start) {
    if (CDeviceIOListener* listener = Listener()) {
        listener->StartScriptAsync(scriptPath, start);
    }
}

DriverState GetDriverState() {
    CDeviceIOListener* listener = Listener();
    return listener ? listener->State() : DriverState::Unknown;
}

bool IsProcessingActive() {
    CDeviceIOListener* listener = Listener();
    return listener && listener->IsProcessingActive();
}

void SetFaceTracking(bool on) {
    SetProcessingSwitch(&FilterSwitches::faceTracking, on);
}
void SetNoiseFilter(bool on) {
    SetProcessingSwitch(&FilterSwitches::noiseFilter, on);
}
void SetSolarize(bool on) {
    SetProcessingSwitch(&FilterSwitches::solarize, on);
}
void SetInverse(bool on) {
    SetProcessingSwitch(&FilterSwitches::inverse, on);
}
void SetEdgeDetection(bool on) {
    SetProcessingSwitch(&FilterSwitches::edgeDetection, on);
}
// Stored without a call to UpdateProcessing, like the switches that follow.
void SetShowFaceLocation(bool on) {
    SetSwitch(&FilterSwitches::showFaceLocation, on);
}
void SetDebugSwitch1(bool on) {
    SetSwitch(&FilterSwitches::debugSwitch1, on);
}
void SetDebugSwitch2(bool on) {
    SetSwitch(&FilterSwitches::debugSwitch2, on);
}
void SetDebugSwitch3(bool on) {
    SetSwitch(&FilterSwitches::debugSwitch3, on);
}
void EnableCameraEvents(bool on) {
    SetSwitch(&FilterSwitches::cameraEventsEnabled, on);
}
void SetZoomLevel(uint32_t level) {
    SetSwitch(&FilterSwitches::zoomLevel, level);
}

}  // namespace zorvik
