// The program's device I/O: one listener thread keeps the video driver's device open, takes the
// offers of the video applications of the program's own session and runs one reader thread per
// application, which exchanges that application's frames with the driver and filters them.
//
// The facade functions below act on the one listener; each does nothing (or returns false) while
// the listener does not exist. The switch setters are called on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "zorvik/pipeline/device/device_io_pauses.h"
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

// Camera events, sent from reader threads: the handler must only post to the user-interface thread.
inline constexpr uint32_t kCameraEventStarted = 0;  // an application has started taking frames
inline constexpr uint32_t kCameraEventStopped = 1;  // the last application has stopped
using CameraEventHandler = void (*)(uint32_t code, uint32_t clientProcessId);

// Whether the listener reaches the video driver: Unknown before its first attempt (and without
// a listener), then Running while the device is open, Absent while it cannot be opened.
enum class DriverState { Unknown, Running, Absent };
DriverState GetDriverState();

// Stores the handler, then creates the listener with the engine its readers and script threads
// use (which must outlive it; NoFrameEngine() for none) and `pauses`, and starts its thread. A
// second call only replaces the handler.
void StartDeviceIO(CameraEventHandler handler, IFrameEngine& engine, DeviceIOPauses pauses = {});
// Detaches from the driver, stops the listener and every reader and waits for their threads.
void StopDeviceIO();

// Starts (`start`) or stops the script at `scriptPath` (UTF-8) on a thread of its own, around the
// engine's blocking command, and tells the driver when that changes whether frames are processed.
// Returns at once; without a listener the request is dropped.
void StartScriptAsync(const std::string& scriptPath, bool start);

// True when a processing switch is on or the engine has active scripts.
bool IsProcessingActive();

// Switches that change whether frames are processed (the driver is told when that changes).
void SetFaceTracking(bool on);
void SetNoiseFilter(bool on);
void SetSolarize(bool on);
void SetInverse(bool on);
void SetEdgeDetection(bool on);
// Switches that only change how frames are processed.
void SetShowFaceLocation(bool on);
void SetDebugSwitch1(bool on);
void SetDebugSwitch2(bool on);
void SetDebugSwitch3(bool on);
void EnableCameraEvents(bool on);
void SetZoomLevel(uint32_t level);

}  // namespace zorvik
