// CDeviceIOListener: the one thread that keeps the driver's device open, answers its offers and
// starts a CDeviceIOReader for every video application of the program's own session. It also owns
// the control handle through which the driver learns whether the program wants frames. It, its
// readers and the script start threads reach the engine through the IFrameEngine it is given.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include <stop_token>

#include "common/locked_list.h"
#include "common/thread.h"
#include "driver/client/velmora_device.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/device_io_pauses.h"
#include "zorvik/pipeline/device/device_io_reader.h"
#include "zorvik/pipeline/device/script_start.h"
#include "zorvik/pipeline/filter_switches.h"
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

class CDeviceIOListener {
public:
    // `engine` must outlive the listener and its readers.
    explicit CDeviceIOListener(IFrameEngine& engine, const DeviceIOPauses& pauses = {});
    // Stops the listener thread, then every reader and script thread still there, and waits for
    // them.
    ~CDeviceIOListener();
    CDeviceIOListener(const CDeviceIOListener&) = delete;
    CDeviceIOListener& operator=(const CDeviceIOListener&) = delete;
    // Reads the program's session id and makes the switches record (zeroed).
    void SetUp();
    // Starts the listener thread ("zorvik-listener"); throws CGLE when it cannot be created.
    void Start();

    FilterSwitches& Switches() const { return *m_switches; }
    bool IsProcessingActive() const;

    // Opens the wait handle and the control handle afresh, attaches and tells the driver whether
    // frames are processed. False when the device cannot be opened.
    bool OpenDevice();
    // Sends a control request with up to 250 payload bytes; failures are ignored, and nothing is
    // sent while the control handle is closed.
    void SendControl(uint32_t code, std::span<const uint8_t> payload = {});
    // Tells the driver whether frames are processed when that differs from what it was told last.
    // The state is read and sent under the control lock, so that of two updates racing each other
    // (a script thread and a switch set on the user-interface thread) the later one always sends
    // the state that holds after both.
    void UpdateProcessing();

    // The engine's blocking script commands, with the processing update around them.
    void StartScript(const std::string& path);
    void StopScript(const std::string& path);
    // Runs StartScript (`start`) or StopScript on a script thread of its own and returns at once;
    // once the listener has stopped, the request is dropped.
    void StartScriptAsync(std::string path, bool start);

    // Whether the device could be opened at the last attempt (read on any thread).
    DriverState State() const { return m_state.load(std::memory_order_relaxed); }

    // Detaches from the driver, ends the listener thread, every reader and every script thread
    // and waits for them.
    void Stop();

private:
    // The listener thread: opens the device and listens until a stop is requested.
    uint32_t Run(std::stop_token stop);
    void Listen(std::stop_token stop);
    void AnswerOffer(const velmora::DeviceHeader& offer);
    void StartReader(const velmora::DeviceHeader& offer);
    void CloseHandles();
    void SendControlLocked(uint32_t code, std::span<const uint8_t> payload);
    void SendProcessingLocked(bool active);
    void StopReaders();

    IFrameEngine& m_engine;
    const DeviceIOPauses m_pauses;
    std::atomic<DriverState> m_state{DriverState::Unknown};
    velmora::VelmoraDevice m_waitHandle;
    // The control handle is used by the listener, the user-interface thread and script threads;
    // the lock keeps a request from meeting the handle while the listener reopens it.
    std::mutex m_controlLock;
    velmora::VelmoraDevice m_controlHandle;
    // What the driver was last told on the open control handle (sent on every open).
    bool m_processingSent = false;
    CRefPtr<FilterSwitches> m_switches;
    uint32_t m_sessionId = 0;
    // The running readers; a reader that ends by itself parks itself here until the listener
    // destroys it (before each offer, and when it stops).
    CLockedList<CDeviceIOReader> m_readers;
    // The wait request, kept between offers: it carries the answer to the previous offer.
    velmora::DeviceHeader m_request{};
    CScriptStarts m_scriptStarts;
    CThread m_thread{"zorvik-listener"};
};

}  // namespace zorvik
