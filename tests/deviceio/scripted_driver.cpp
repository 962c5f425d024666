/*
 * Serves a local socket with one accept thread and one thread per connection, each handing the
 * requests it reads to the test's script and sending back what the script returns. One mutex
 * guards the log, the connections, the wake count and the stop flag, and one condition variable
 * wakes both tests in WaitUntil and scripts in Sleep. A request is logged before its script runs,
 * so a test can wait for a request whose answer is still held back.
 */
#include "scripted_driver.h"

#include <sys/socket.h>

#include <cstring>
#include <stdexcept>

namespace zorvik {

velmora::DeviceHeader ScriptedRequest::Header() const {
    velmora::DeviceHeader header{};
    // Input shorter than a header leaves the remaining fields zero; bytes past the header are
    // ignored.
    std::memcpy(&header, input.data(), std::min(input.size(), sizeof header));
    return header;
}

ScriptedReply FrameReply(const velmora::DeviceHeader& header, uint32_t payloadBytes) {
    ScriptedReply reply;
    reply.output.resize(sizeof header + payloadBytes);
    std::memcpy(reply.output.data(), &header, sizeof header);
    for (uint32_t i = 0; i < payloadBytes; ++i) {
        // The product is cut to a byte: index 1 gives 7, and index 37 gives 259, stored as 3.
        reply.output[sizeof header + i] = static_cast<uint8_t>(i * 7);
    }
    return reply;
}

ScriptedReply OfferReply(uint32_t processId, uint32_t key, uint32_t tag) {
    velmora::DeviceHeader offer{};
    offer.clientProcessId = processId;
    offer.clientKey = key;
    offer.offerTag = tag;
    return FrameReply(offer, 0);
}

ScriptedDriver::ScriptedDriver(std::string path, Script script)
    : m_path(std::move(path)), m_script(std::move(script)) {
    std::string error;
    // The accept thread uses the listener unchecked, so it starts only once listening has worked.
    m_listener = velmora::PeerListener::Listen(m_path, &error);
    if (!m_listener) {
        throw std::runtime_error("scripted driver: " + error);
    }
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

ScriptedDriver::~ScriptedDriver() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto& peer : m_connections) {
            // Ends a read that Serve is blocked in; without it the joins below could wait for as
            // long as a client stays connected.
            shutdown(peer->Fd(), SHUT_RDWR);
        }
    }
    m_changed.notify_all();
    // Joined first because AcceptLoop is what adds to m_threads; afterwards the vector no longer
    // changes and is walked without the lock.
    m_acceptThread.join();
    for (auto& thread : m_threads) {
        thread.join();
    }
    m_connections.clear();
    m_listener.reset();
}

void ScriptedDriver::Sleep(uint32_t ms) {
    std::unique_lock lock(m_mutex);
    // Only a Wake that comes after this point ends the sleep; an earlier one is not remembered.
    const uint64_t wakeCount = m_wakeCount;
    m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                       [&] { return m_stopping || m_wakeCount != wakeCount; });
}

void ScriptedDriver::Wake() {
    {
        std::lock_guard lock(m_mutex);
        ++m_wakeCount;
    }
    m_changed.notify_all();
}

std::vector<ScriptedRequest> ScriptedDriver::WaitUntil(
    const std::function<bool(const std::vector<ScriptedRequest>&)>& done) {
    std::unique_lock lock(m_mutex);
    // `done` runs with the mutex held, so it must not call back into the driver. After a timeout
    // the log is returned all the same, and the caller has to check it.
    m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return done(m_log); });
    return m_log;
}

std::vector<ScriptedRequest> ScriptedDriver::Log() {
    std::lock_guard lock(m_mutex);
    return m_log;
}

void ScriptedDriver::AcceptLoop() {
    for (int connection = 1;;) {
        // Waits outside the lock; the short timeout bounds how long the destructor waits for this
        // loop to see m_stopping.
        std::unique_ptr<velmora::PeerConnection> peer =
            m_listener->Accept(std::chrono::milliseconds(50));
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        if (!peer) {
            continue;
        }
        // Kept open until the end, so that no descriptor number is reused while a test runs.
        velmora::PeerConnection* p = peer.get();
        m_connections.push_back(std::move(peer));
        m_threads.emplace_back([this, connection, p] { Serve(*p, connection); });
        ++connection;
    }
}

void ScriptedDriver::Serve(velmora::PeerConnection& peer, int connection) {
    velmora::PeerRequest incoming;
    while (peer.ReadRequest(&incoming) == velmora::PeerConnection::ReadStatus::kRequest) {
        ScriptedRequest request;
        request.connection = connection;
        request.code = incoming.code;
        request.input = std::move(incoming.input);
        request.outputCapacity = incoming.outputCapacity;
        {
            std::lock_guard lock(m_mutex);
            m_log.push_back(request);
        }
        m_changed.notify_all();
        // Called without the lock, so a script blocked in Sleep holds up its own connection only.
        const ScriptedReply reply = m_script(request);
        if (!peer.Reply(reply.error, reply.output)) {
            return;
        }
    }
}

}  // namespace zorvik
