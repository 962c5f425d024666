#include "zorvik/pipeline/device/device_io_listener.h"

#include <cstring>
#include <exception>

#include "common/exceptions.h"
#include "common/session_id.h"
#include "zorvik/pipeline/device/device_io_reader.h"
#include "zorvik/pipeline/device/driver_link.h"

namespace zorvik {

CDeviceIOListener::CDeviceIOListener(IFrameEngine& engine, const DeviceIOPauses& pauses)
    : m_engine(engine), m_pauses(pauses) {}

void CDeviceIOListener::SetUp() {
    m_sessionId = CurrentSessionId();
    m_switches = MakeRef<FilterSwitches>();
    m_request = MakeInitialWaitRequest(m_sessionId);
}

bool CDeviceIOListener::IsProcessingActive() const {
    return zorvik::IsProcessingActive(*m_switches, m_engine);
}

bool CDeviceIOListener::OpenDevice() {
    m_waitHandle.Close();
    std::lock_guard lock(m_controlLock);
    m_controlHandle.Close();
    if (!m_waitHandle.Open()) {
        return false;
    }
    if (!m_controlHandle.Open()) {
        m_waitHandle.Close();
        return false;
    }
    SendControlLocked(velmora::IOCTL_ATTACH, nullptr, 0);
    SendProcessingLocked(IsProcessingActive());
    return true;
}

void CDeviceIOListener::SendControl(uint32_t code, const void* payload, uint32_t length) {
    std::lock_guard lock(m_controlLock);
    SendControlLocked(code, payload, length);
}

void CDeviceIOListener::SendControlLocked(uint32_t code, const void* payload, uint32_t length) {
    if (length > kMaxControlPayload || !m_controlHandle.IsOpen()) {
        return;
    }
    uint8_t request[kHeaderSize + kMaxControlPayload];
    const DeviceHeader header = MakeControlHeader(m_sessionId, length);
    std::memcpy(request, &header, kHeaderSize);
    if (length) {
        std::memcpy(request + kHeaderSize, payload, length);
    }
    uint32_t bytesReturned = 0;
    m_controlHandle.Control(code, request, kHeaderSize + length, nullptr, 0, &bytesReturned);
}

void CDeviceIOListener::SendProcessingLocked(bool active) {
    SendControlLocked(active ? velmora::IOCTL_PROCESSING_ON : velmora::IOCTL_PROCESSING_OFF,
                      nullptr, 0);
    m_processingSent = active;
}

void CDeviceIOListener::UpdateProcessing() {
    std::lock_guard lock(m_controlLock);
    // While the handle is closed nothing is sent: the next open tells the driver afresh.
    if (!m_controlHandle.IsOpen()) {
        return;
    }
    const bool active = IsProcessingActive();
    if (active != m_processingSent) {
        SendProcessingLocked(active);
    }
}

void CDeviceIOListener::StartScript(const std::string& path) {
    m_engine.LoadScript(path);
    UpdateProcessing();
}

void CDeviceIOListener::StopScript(const std::string& path) {
    m_engine.ShutdownScript(path);
    UpdateProcessing();
}

void CDeviceIOListener::Stop() {
    SendControl(velmora::IOCTL_DETACH);
    m_stop.store(true, std::memory_order_relaxed);
    m_wake.Set();
    Wait();
    while (CLockedListNode* node = m_readers.Pop()) {
        auto* reader = static_cast<CDeviceIOReader*>(node->Payload());
        reader->RequestStop();
        reader->Wait();
        reader->Release();
    }
}

uint32_t CDeviceIOListener::Run() {
    while (!StopRequested()) {
        if (!OpenDevice()) {
            m_state.store(DriverState::Absent, std::memory_order_relaxed);
            Pause(m_pauses.reopen);
            continue;
        }
        m_state.store(DriverState::Running, std::memory_order_relaxed);
        try {
            Listen();
        } catch (const std::exception&) {
            // The driver went away (or broke the connection): open it afresh, and say so if
            // that fails.
            Pause(m_pauses.reopen);
        }
    }
    CloseHandles();
    return 0;
}

void CDeviceIOListener::Listen() {
    while (!StopRequested()) {
        Pause(m_pauses.offer);
        if (StopRequested()) {
            return;
        }
        DeviceHeader offer{};
        uint32_t bytesReturned = 0;
        const uint32_t error =
            m_waitHandle.Control(velmora::IOCTL_WAIT_FOR_CLIENT, &m_request, kHeaderSize, &offer,
                                 kHeaderSize, &bytesReturned);
        if (error == velmora::kErrorSuccess) {
            AnswerOffer(offer);
            continue;
        }
        m_request = MakeInitialWaitRequest(m_sessionId);
        if (error == velmora::kErrorSemTimeout) {
            continue;
        }
        if (error == velmora::kErrorOperationAborted) {
            throw CGLE(
                "ERROR CDeviceIOListener::DoIO()  _DeviceIoControl() READ returned a shutdown "
                "signal.",
                error);
        }
        throw CGLE("ERROR CDeviceIOListener::DoIO()  Failed _DeviceIoControl() READ", error);
    }
}

void CDeviceIOListener::AnswerOffer(const DeviceHeader& offer) {
    m_request.offerTag = offer.offerTag;
    if (ProcessIdToSessionId(offer.clientProcessId, &m_request.clientSessionId) &&
        m_request.clientSessionId == m_sessionId) {
        m_request.clientProcessId = offer.clientProcessId;
        m_request.clientKey = offer.clientKey;
        StartReader(offer);
        return;
    }
    m_request.clientProcessId = kNoClient;
    m_request.clientSessionId = kNoClient;
    m_request.clientKey = kNoClient;
}

void CDeviceIOListener::StartReader(const DeviceHeader& offer) {
    CRefPtr<CDeviceIOReader> reader =
        MakeRef<CDeviceIOReader>(m_switches, m_engine, offer.clientProcessId, offer.clientKey,
                                 offer.offerTag, m_pauses.readerFailure);
    // Linked before it starts, so that a reader that ends at once still finds itself in the list
    // and reports the last application gone.
    m_readers.Push(&reader->ListNode());
    try {
        reader->Start();
    } catch (...) {
        m_readers.Remove(&reader->ListNode());
        throw;
    }
}

void CDeviceIOListener::CloseHandles() {
    m_waitHandle.Close();
    std::lock_guard lock(m_controlLock);
    m_controlHandle.Close();
}

}  // namespace zorvik
