// CDeviceIOReader: the thread that exchanges the frames of one accepted video application with the
// driver on a device handle of its own, and filters every received frame while processing is on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "common/byte_buffer.h"
#include "common/event.h"
#include "common/locked_list.h"
#include "common/thread.h"
#include "driver/client/velmora_device.h"
#include "zorvik/pipeline/filter_switches.h"
#include "zorvik/pipeline/frame_engine.h"
#include "zorvik/pipeline/frame_processor.h"

namespace zorvik {

class CDeviceIOReader : public CThread {
public:
    // `engine`: the listener's, which outlives the reader. `failurePause`: how long the reader
    // waits after a failure before it ends.
    CDeviceIOReader(CRefPtr<FilterSwitches> switches, IFrameEngine& engine,
                    uint32_t clientProcessId, uint32_t clientKey, uint32_t offerTag,
                    std::chrono::milliseconds failurePause);

    // Links the reader into the listener's list of running readers.
    CLockedListNode& ListNode() noexcept { return m_listNode; }
    // Asks the thread to end at the top of its loop, and ends its current pause.
    void RequestStop();

protected:
    uint32_t Run() override;
    const char* ThreadName() const override { return "zorvik-reader"; }

private:
    void RemoveFromEngine() noexcept;
    void ExchangeLoop();
    void SizeBuffers();
    void BuildReturnBuffer();
    void HandleReceivedFrame();
    void CountDown(uint32_t reportedFrames);
    void Exchange();
    void FailurePause() { m_wake.Wait(static_cast<uint32_t>(m_failurePause.count())); }
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    CLockedListNode m_listNode;
    std::atomic<bool> m_stop{false};
    CEvent m_wake;
    CRefPtr<CByteBuffer> m_receive;
    CRefPtr<CByteBuffer> m_return;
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

    static constexpr uint32_t kCountdownStart = 10;
};

}  // namespace zorvik
