/*
 * Keeps the driver's device open on one thread and turns each offer into the answer that the next
 * wait request carries. Run opens the handles and hands over to Listen, which loops over offers; a
 * failure is thrown back to Run, which pauses and opens the device again. An offer from the
 * program's own session also gets a reader, linked in m_readers until it ends or the listener
 * stops. Other threads share only the control handle, under m_controlLock. SetUp must come before
 * Start, because the thread uses the switches at its first open.
 */
#include "zorvik/pipeline/device/device_io_listener.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "common/exceptions.h"
#include "common/session_id.h"
#include "zorvik/pipeline/device/device_io_reader.h"
#include "zorvik/pipeline/device/driver_link.h"
#include "zorvik/pipeline/pipeline_error_texts.h"

namespace zorvik {

CDeviceIOListener::CDeviceIOListener(IFrameEngine& engine, const DeviceIOPauses& pauses)
    : m_engine(engine), m_pauses(pauses) {}

CDeviceIOListener::~CDeviceIOListener() {
    // The listener thread goes first, as it alone adds readers: after Wait, StopReaders empties
    // the list for good. The script threads call back into this object, so they must be joined
    // before its members go.
    m_thread.RequestStop();
    m_thread.Wait();
    StopReaders();
    m_scriptStarts.Close();
}

void CDeviceIOListener::Start() {
    m_thread.Start([this](std::stop_token stop) { return Run(stop); });
}

void CDeviceIOListener::SetUp() {
    m_sessionId = CurrentSessionId();
    m_switches = MakeRef<FilterSwitches>();
    m_request = MakeInitialWaitRequest(m_sessionId);
}

bool CDeviceIOListener::IsProcessingActive() const {
    // The qualifier is needed: without it the name finds this member, which takes no arguments,
    // and hides the free function.
    return zorvik::IsProcessingActive(*m_switches, m_engine);
}

bool CDeviceIOListener::OpenDevice() {
    m_waitHandle.Close();
    // Held until the driver has been attached and told the processing state, so another thread's
    // request meets either a closed handle, and is dropped, or one that is fully set up.
    std::lock_guard lock(m_controlLock);
    m_controlHandle.Close();
    if (!m_waitHandle.Open()) {
        return false;
    }
    // Both handles are open or neither is; a lone wait handle would take offers with no way to
    // attach.
    if (!m_controlHandle.Open()) {
        m_waitHandle.Close();
        return false;
    }
    SendControlLocked(velmora::IOCTL_ATTACH, {});
    // Sent without comparing, since m_processingSent still describes the previous handle.
    SendProcessingLocked(IsProcessingActive());
    return true;
}

void CDeviceIOListener::SendControl(uint32_t code, std::span<const uint8_t> payload) {
    std::lock_guard lock(m_controlLock);
    SendControlLocked(code, payload);
}

void CDeviceIOListener::SendControlLocked(uint32_t code, std::span<const uint8_t> payload) {
    // A payload that is too long is dropped whole, not cut. The check also keeps the copy below
    // inside the 286-byte request (36 header bytes and 250 of payload).
    if (payload.size() > kMaxControlPayload || !m_controlHandle.IsOpen()) {
        return;
    }
    uint8_t request[kHeaderSize + kMaxControlPayload];
    const DeviceHeader header =
        MakeControlHeader(m_sessionId, static_cast<uint32_t>(payload.size()));
    std::memcpy(request, &header, kHeaderSize);
    std::ranges::copy(payload, request + kHeaderSize);
    uint32_t bytesReturned = 0;
    // Only the used part is sent: a 4-byte payload makes a 40-byte request.
    m_controlHandle.Control(code, std::span(request, kHeaderSize + payload.size()), {},
                            &bytesReturned);
}

void CDeviceIOListener::SendProcessingLocked(bool active) {
    SendControlLocked(active ? velmora::IOCTL_PROCESSING_ON : velmora::IOCTL_PROCESSING_OFF, {});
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
    // The blocking engine call runs outside the control lock, so a slow script does not hold up
    // the switch setters. The update follows it because the script may have changed whether the
    // engine is active.
    m_engine.LoadScript(path);
    UpdateProcessing();
}

void CDeviceIOListener::StopScript(const std::string& path) {
    m_engine.ShutdownScript(path);
    UpdateProcessing();
}

void CDeviceIOListener::StartScriptAsync(std::string path, bool start) {
    m_scriptStarts.Start([this, path = std::move(path), start] {
        if (start) {
            StartScript(path);
        } else {
            StopScript(path);
        }
    });
}

void CDeviceIOListener::Stop() {
    // Must precede the stop request: the ending thread closes the control handle, and after that
    // nothing would be sent.
    SendControl(velmora::IOCTL_DETACH);
    m_thread.RequestStop();
    m_thread.Wait();
    StopReaders();
    // The engine still runs (it stops after the device I/O): the script threads finish.
    m_scriptStarts.Close();
}

void CDeviceIOListener::StopReaders() {
    // Popping a reader before stopping it means its own Detach no longer finds it, so it sends no
    // stopped event. Readers are stopped one after another, each destroyed at the end of its turn.
    while (std::unique_ptr<CDeviceIOReader> reader = m_readers.Pop()) {
        reader->RequestStop();
        reader->Wait();
    }
    m_readers.TakeDetached();  // readers that ended by themselves: joined as they go
}

uint32_t CDeviceIOListener::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (!OpenDevice()) {
            m_state.store(DriverState::Absent, std::memory_order_relaxed);
            PauseUnlessStopped(stop, m_pauses.reopen);
            continue;
        }
        m_state.store(DriverState::Running, std::memory_order_relaxed);
        try {
            // Returns only when a stop is requested; failed waits and readers that could not be
            // started arrive as exceptions.
            Listen(stop);
        } catch (const std::exception&) {
            // The driver went away (or broke the connection): open it afresh, and say so if
            // that fails.
            PauseUnlessStopped(stop, m_pauses.reopen);
        }
    }
    CloseHandles();
    return 0;
}

void CDeviceIOListener::Listen(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (PauseUnlessStopped(stop, m_pauses.offer)) {
            return;
        }
        m_readers.TakeDetached();  // readers that have ended since the last offer
        DeviceHeader offer{};
        uint32_t bytesReturned = 0;
        const uint32_t error =
            m_waitHandle.Control(velmora::IOCTL_WAIT_FOR_CLIENT, velmora::BytesOf(m_request),
                                 velmora::WritableBytesOf(offer), &bytesReturned);
        if (error == velmora::kErrorSuccess) {
            AnswerOffer(offer);
            continue;
        }
        // Every failure, a timeout included, drops the previous answer, so the next wait starts
        // like the first one. A timeout then just waits again, while other errors make Run reopen
        // the device.
        m_request = MakeInitialWaitRequest(m_sessionId);
        if (error == velmora::kErrorSemTimeout) {
            continue;
        }
        if (error == velmora::kErrorOperationAborted) {
            throw CGLE(kListenerWaitShutDown, error);
        }
        throw CGLE(kListenerWaitFailed, error);
    }
}

void CDeviceIOListener::AnswerOffer(const DeviceHeader& offer) {
    // The tag is copied whether the offer is taken or refused, so the answer names its offer.
    m_request.offerTag = offer.offerTag;
    // The session id is written straight into the request. With the program in session 1 and the
    // application in session 2, the 2 is overwritten below and all three client fields go out as
    // kNoClient. A process whose session cannot be read is refused the same way.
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
    auto reader =
        std::make_unique<CDeviceIOReader>(m_switches, m_engine, offer.clientProcessId,
                                          offer.clientKey, offer.offerTag, m_pauses.readerFailure);
    // Taken before the move below, which leaves `reader` null.
    CDeviceIOReader& started = *reader;
    // Linked before it starts, so that a reader that ends at once still finds itself in the list
    // and reports the last application gone. Only Stop, after this thread has ended, pops it.
    m_readers.Push(std::move(reader));
    try {
        started.Start(m_readers);
    } catch (...) {
        // No thread runs that could detach this reader, so it is unlinked here; the exception goes
        // on to Run.
        m_readers.Remove(&started);
        throw;
    }
}

void CDeviceIOListener::CloseHandles() {
    m_waitHandle.Close();
    std::lock_guard lock(m_controlLock);
    m_controlHandle.Close();
}

}  // namespace zorvik
