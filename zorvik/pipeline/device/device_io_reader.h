// CDeviceIOReader: the thread that exchanges the frames of one accepted video application with the
// driver on a device handle of its own, and filters every received frame while processing is on.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

#include "common/byte_buffer.h"
#include "common/locked_list.h"
#include "common/thread.h"
#include "driver/client/velmora_device.h"
#include "zorvik/pipeline/filter_switches.h"
#include "zorvik/pipeline/frame_engine.h"
#include "zorvik/pipeline/frame_processor.h"

namespace zorvik {

class CDeviceIOReader {
public:
    // `engine`: the listener's, which outlives the reader. `failurePause`: how long the reader
    // waits after a failure before it ends.
    CDeviceIOReader(CRefPtr<FilterSwitches> switches, IFrameEngine& engine,
                    uint32_t clientProcessId, uint32_t clientKey, uint32_t offerTag,
                    std::chrono::milliseconds failurePause);
    // Stops the thread and waits for it.
    ~CDeviceIOReader();
    CDeviceIOReader(const CDeviceIOReader&) = delete;
    CDeviceIOReader& operator=(const CDeviceIOReader&) = delete;

    // Starts the reader thread ("zorvik-reader"). The reader is linked in `runningReaders`, the
    // listener's list; when the thread ends by itself it detaches the reader from there. Throws
    // CGLE when the thread cannot be created.
    void Start(CLockedList<CDeviceIOReader>& runningReaders);
    // Asks the thread to end at the top of its loop, and ends its current pause.
    void RequestStop() noexcept { m_thread.RequestStop(); }
    // Waits until the thread has ended.
    void Wait() { m_thread.Wait(); }

private:
    uint32_t Run(std::stop_token stop, CLockedList<CDeviceIOReader>& runningReaders);
    void RemoveFromEngine() noexcept;
    void ExchangeLoop(std::stop_token stop);
    // Sizes the window for the next exchange (from the last reply).
    void SizeWindow();
    // Counts and processes the last reply's frame and writes the next request over it; returns
    // the request's length.
    uint32_t BuildRequest();
    void CountDown(uint32_t reportedFrames);
    void Exchange(uint32_t requestLength);
    void FailurePause(std::stop_token stop) { PauseUnlessStopped(stop, m_failurePause); }

    uint8_t* m_window = nullptr;  // the device's shared window, as the last SizeWindow left it
    uint32_t m_received = 0;      // bytes of the last reply, at the window's start
    uint32_t m_currentSize = 0;
    velmora::VelmoraDevice m_device;
    CFrameProcessor m_frameProcessor;
    CRefPtr<FilterSwitches> m_switches;
    IFrameEngine& m_engine;
    uint32_t m_clientKey;
    uint32_t m_clientProcessId;
    uint32_t m_sessionId;
    uint32_t m_offerTag;
    std::chrono::milliseconds m_failurePause;
    uint32_t m_countdown = kCountdownStart;
    uint32_t m_engineReaderId = 0;

    CThread m_thread{"zorvik-reader"};

    static constexpr uint32_t kCountdownStart = 10;
};

}  // namespace zorvik
