#include "zorvik/pipeline/device/device_io_reader.h"

#include <cstring>
#include <exception>

#include "common/exceptions.h"
#include "common/session_id.h"
#include "zorvik/pipeline/device/camera_events.h"
#include "zorvik/pipeline/device/driver_link.h"
#include "zorvik/pipeline/pipeline_error_texts.h"

namespace zorvik {

CDeviceIOReader::CDeviceIOReader(CRefPtr<FilterSwitches> switches, IFrameEngine& engine,
                                 uint32_t clientProcessId, uint32_t clientKey, uint32_t offerTag,
                                 std::chrono::milliseconds failurePause)
    : m_frameProcessor(switches, engine),
      m_switches(std::move(switches)),
      m_engine(engine),
      m_clientKey(clientKey),
      m_clientProcessId(clientProcessId),
      m_sessionId(CurrentSessionId()),
      m_offerTag(offerTag),
      m_failurePause(failurePause) {}

CDeviceIOReader::~CDeviceIOReader() {
    RequestStop();
    Wait();
}

void CDeviceIOReader::Start(CLockedList<CDeviceIOReader>& runningReaders) {
    m_thread.Start(
        [this, &runningReaders](std::stop_token stop) { return Run(stop, runningReaders); });
}

uint32_t CDeviceIOReader::Run(std::stop_token stop, CLockedList<CDeviceIOReader>& runningReaders) {
    m_device.Close();
    if (m_device.Open()) {
        try {
            m_engineReaderId = m_engine.AddReader();
            ExchangeLoop(stop);
        } catch (const std::exception&) {
            // A failed exchange has already requested the stop, so this pause ends at once;
            // after a frame the filters refused (or an engine command that could not be placed)
            // the reader waits the whole pause before it ends.
            FailurePause(stop);
        }
        m_device.Close();
        RemoveFromEngine();
    } else {
        FailurePause(stop);
    }
    // Stop has taken the reader out of the list already (-1): then it says nothing.
    if (runningReaders.Detach(this) == 0) {
        SendCameraEvent(kCameraEventStopped, m_clientProcessId);
    }
    return 0;
}

void CDeviceIOReader::RemoveFromEngine() noexcept {
    try {
        m_engine.RemoveReader(m_engineReaderId);
    } catch (const std::exception&) {
        // The engine is going away; it forgets its readers with it.
    }
}

// The frames travel through the connection's shared window without a copy: the window holds the
// last reply, its frame is processed where it lies and becomes the payload of the next request.
void CDeviceIOReader::ExchangeLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        SizeWindow();
        Exchange(BuildRequest());
    }
}

void CDeviceIOReader::SizeWindow() {
    const uint32_t size = NextBufferSize(m_currentSize, m_window, m_received, m_currentSize);
    if (size != m_currentSize) {
        // A reply that changes the size is not processed (it announced a frame that did not fit,
        // or it is the first of a smaller format).
        m_currentSize = size;
        m_received = 0;
    }
    m_window = m_device.Window(m_currentSize);
    if (!m_window) {
        m_received = 0;
        throw CGLE(kReaderExchangeFailed, velmora::kErrorNotEnoughMemory);
    }
}

uint32_t CDeviceIOReader::BuildRequest() {
    DeviceHeader request = MakeControlHeader(m_sessionId, 0);
    request.clientProcessId = m_clientProcessId;
    request.clientKey = m_clientKey;
    request.frameCount = m_countdown;
    request.offerTag = m_offerTag;
    // A reply too short to hold a header carries nothing to count or process.
    if (m_received >= kHeaderSize) {
        DeviceHeader reply;
        std::memcpy(&reply, m_window, kHeaderSize);
        CountDown(reply.frameCount);
        if (IsProcessingActive(*m_switches, m_engine) && reply.payloadLength != 0) {
            const uint32_t length = m_received - kHeaderSize;
            uint8_t* frame = m_window + kHeaderSize;
            m_frameProcessor.ProcessFrame(reply.frameStatus, frame, frame, length,
                                          m_engineReaderId);
            // Processing turned off while the frame was being filtered: hand the camera frame
            // through.
            request.payloadLength = IsProcessingActive(*m_switches, m_engine) ? length : 0;
        }
    }
    std::memcpy(m_window, &request, kHeaderSize);
    return kHeaderSize + request.payloadLength;
}

void CDeviceIOReader::CountDown(uint32_t reportedFrames) {
    if (m_countdown == 0) {
        return;
    }
    m_countdown -= reportedFrames;
    if (m_countdown == 0 && m_switches->cameraEventsEnabled) {
        SendCameraEvent(kCameraEventStarted, m_clientProcessId);
    }
}

void CDeviceIOReader::Exchange(uint32_t requestLength) {
    uint32_t bytesReturned = 0;
    const uint32_t error = m_device.ControlInWindow(velmora::IOCTL_EXCHANGE_FRAME, requestLength,
                                                    m_currentSize, &bytesReturned);
    if (error != velmora::kErrorSuccess) {
        m_received = 0;
        RequestStop();
        throw CGLE(kReaderExchangeFailed, error);
    }
    m_received = bytesReturned;
}

}  // namespace zorvik
