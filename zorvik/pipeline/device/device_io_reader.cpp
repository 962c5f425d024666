#include "zorvik/pipeline/device/device_io_reader.h"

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

void CDeviceIOReader::ExchangeLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        SizeBuffers();
        BuildReturnBuffer();
        HandleReceivedFrame();
        Exchange();
    }
}

void CDeviceIOReader::SizeBuffers() {
    const uint32_t size = NextBufferSize(m_currentSize, m_receive.Get());
    if (size != m_currentSize) {
        m_currentSize = size;
        m_receive = MakeRef<CByteBuffer>(size);
        m_return = MakeRef<CByteBuffer>(size);
    }
}

void CDeviceIOReader::BuildReturnBuffer() {
    DeviceHeader header = MakeControlHeader(m_sessionId, 0);
    header.clientProcessId = m_clientProcessId;
    header.clientKey = m_clientKey;
    header.frameCount = m_countdown;
    header.offerTag = m_offerTag;
    WriteHeader(*m_return, header);
    m_return->SetLength(kHeaderSize);
}

void CDeviceIOReader::HandleReceivedFrame() {
    const uint32_t received = m_receive->Length();
    // A reply too short to hold a header carries nothing to count or process.
    if (received < kHeaderSize) {
        return;
    }
    const DeviceHeader reply = ReadHeader(*m_receive);
    CountDown(reply.frameCount);
    if (!IsProcessingActive(*m_switches, m_engine) || reply.payloadLength == 0) {
        return;
    }
    const uint32_t length = received - kHeaderSize;
    m_frameProcessor.ProcessFrame(reply.frameStatus, m_return->Data() + kHeaderSize,
                                  m_receive->Data() + kHeaderSize, length, m_engineReaderId);
    DeviceHeader header = ReadHeader(*m_return);
    header.payloadLength = length;
    // Processing turned off while the frame was being filtered: hand the camera frame through.
    if (!IsProcessingActive(*m_switches, m_engine)) {
        header.payloadLength = 0;
    }
    WriteHeader(*m_return, header);
    m_return->SetLength(kHeaderSize + header.payloadLength);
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

void CDeviceIOReader::Exchange() {
    uint32_t bytesReturned = 0;
    const uint32_t error =
        m_device.Control(velmora::IOCTL_EXCHANGE_FRAME, m_return->Data(), m_return->Length(),
                         m_receive->Data(), m_receive->Capacity(), &bytesReturned);
    if (error != velmora::kErrorSuccess) {
        m_receive->SetLength(0);
        RequestStop();
        throw CGLE(kReaderExchangeFailed, error);
    }
    m_receive->SetLength(bytesReturned);
}

}  // namespace zorvik
