/*
 * Runs the daemon's single-threaded poll loop: connections, extra sources, the camera pump and
 * termination signals all wake it, and what they bring goes to the broker. The broker answers
 * through Reply, often while a request is still being served. A connection that fails is therefore
 * only noted in m_broken and is erased later by CloseBrokenConnections. Each round serves requests
 * first, then deadlines, then closures, and passes on camera frames last, so that frames meet the
 * state the requests left.
 */
#include "driver/daemon/daemon_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <vector>

namespace zorvik::velmora {

DaemonServer::DaemonServer(std::unique_ptr<PeerListener> listener, FramePump& pump,
                           BrokerLimits limits, bool exitWhenAppsGone)
    : m_listener(std::move(listener)),
      m_pump(pump),
      m_broker(limits, *this, ::getpid()),
      m_exitWhenAppsGone(exitWhenAppsGone) {}

DaemonServer::~DaemonServer() {
    // Runs before any member is destroyed: m_connections goes before m_broker, so a reply sent
    // from here still finds the map intact.
    m_broker.FinishApplications();
}

void DaemonServer::Reply(ConnectionId id, uint32_t error, std::span<const uint8_t> first,
                         std::span<const uint8_t> second) {
    auto found = m_connections.find(id);
    // An id already gone is ignored. A failed reply only marks the connection, because
    // ServeConnection may be further up the stack holding a reference to it.
    if (found != m_connections.end() && !found->second->Reply(error, first, second)) {
        m_broken.insert(id);
    }
}

void DaemonServer::AcceptConnections() {
    for (;;) {
        // A zero timeout makes this a drain: it takes every waiting connection without blocking
        // the loop.
        std::unique_ptr<PeerConnection> connection =
            m_listener->Accept(std::chrono::milliseconds(0));
        if (!connection) {
            if (m_listener->IsOutOfDescriptors()) {
                // The waiting connection stays readable: pause accepting instead of spinning.
                m_acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
            }
            return;  // none waiting (a refused peer of another user is closed by Accept)
        }
        const ConnectionId id = m_nextId++;
        m_broker.AddConnection(id, connection->Pid());
        m_connections.emplace(id, std::move(connection));
    }
}

void DaemonServer::ServeConnection(ConnectionId id) {
    PeerConnection& connection = *m_connections.at(id);
    PeerRequest request;
    switch (connection.ReadRequest(&request)) {
        case PeerConnection::ReadStatus::kRequest:
            if (!m_broker.HandleRequest(id, std::move(request), std::chrono::steady_clock::now())) {
                m_broken.insert(id);  // a second request while one is pending
            }
            break;
        case PeerConnection::ReadStatus::kMalformed:
            // An error reply, unless a request is still pending (then the peer broke the
            // one-call-at-a-time rule and is closed).
            if (m_broker.HasPendingRequest(id) || !connection.Reply(kErrorInvalidParameter)) {
                m_broken.insert(id);
            }
            break;
        case PeerConnection::ReadStatus::kClosed:
            m_broken.insert(id);
            break;
    }
}

void DaemonServer::CloseBrokenConnections() {
    // Telling the broker of one closure can make it reply to others, and a failed reply adds to
    // m_broken, so the set is read afresh each round instead of iterated.
    while (!m_broken.empty()) {
        const ConnectionId id = *m_broken.begin();
        m_broken.erase(m_broken.begin());
        // Erased before the broker hears of it, so a reply to this id finds nothing; the count
        // check reports each closure once.
        if (m_connections.erase(id) != 0) {
            m_broker.RemoveConnection(id, std::chrono::steady_clock::now());
        }
    }
}

void DaemonServer::TakeCameraFrames() {
    FrameBytes frame;
    // The broker is asked first, since a frame once taken from the pump cannot be put back.
    while (m_broker.IsReadyForCameraFrame() && m_pump.TakeFrame(&frame)) {
        m_broker.OnCameraFrame(frame, std::chrono::steady_clock::now());
        // TakeFrame leaves its argument alone when the queue is empty and judges by its content,
        // so a leftover frame would be delivered again.
        frame = FrameBytes();
        // Closing here lets the next readiness check see the broker without the connections this
        // frame found broken.
        CloseBrokenConnections();
    }
}

int DaemonServer::PollTimeoutMs() const {
    auto deadline = m_broker.NextDeadline();
    if (Clock::now() < m_acceptPausedUntil && (!deadline || m_acceptPausedUntil < *deadline)) {
        deadline = m_acceptPausedUntil;
    }
    if (!deadline) {
        return -1;
    }
    // Rounded up: with 0.4 ms left, poll waits 1 ms, where rounding down would give 0 and spin
    // until the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

int DaemonServer::Run() {
    sigset_t terminationSignals;
    sigemptyset(&terminationSignals);
    sigaddset(&terminationSignals, SIGTERM);
    sigaddset(&terminationSignals, SIGINT);
    UniqueFd signalFd(::signalfd(-1, &terminationSignals, SFD_CLOEXEC | SFD_NONBLOCK));

    std::vector<pollfd> polled;
    std::vector<ConnectionId> polledIds;
    for (;;) {
        if (m_exitWhenAppsGone && m_broker.HasHadApplications() &&
            m_broker.ApplicationCount() == 0) {
            return 0;
        }
        const bool accepting = Clock::now() >= m_acceptPausedUntil;
        // poll skips a descriptor of -1 and leaves its revents 0, so slots 0 to 2 keep their
        // meaning. The pump's signal stays readable while frames wait, so polling it while the
        // broker holds the camera back would wake the loop endlessly.
        polled.assign({{accepting ? m_listener->Fd() : -1, POLLIN, 0},
                       {m_broker.IsReadyForCameraFrame() ? m_pump.ReadyFd() : -1, POLLIN, 0},
                       {signalFd.Get(), POLLIN, 0}});
        for (LoopSource* source : m_sources) {
            polled.push_back({source->Fd(), POLLIN, 0});
        }
        // Sources start at index 3; with two of them, the connections start at 5.
        const size_t firstConnection = polled.size();
        polledIds.clear();
        for (const auto& [id, connection] : m_connections) {
            polled.push_back({connection->Fd(), POLLIN, 0});
            polledIds.push_back(id);
        }
        const int ready = ::poll(polled.data(), polled.size(), PollTimeoutMs());
        // After EINTR the revents are still the zeros assigned above, so the round serves no
        // descriptor but still runs the timers.
        if (ready < 0 && errno != EINTR) {
            std::cerr << "velmorad: poll failed\n";
            return 1;
        }
        if (polled[2].revents != 0) {
            return 0;
        }
        if (m_pump.HasFailed()) {
            std::cerr << "velmorad: the camera failed: " << m_pump.FailureText() << "\n";
            return 1;
        }
        for (size_t i = 0; i < m_sources.size(); ++i) {
            if (polled[i + 3].revents != 0) {
                m_sources[i]->OnReady();
            }
        }
        // Goes by the ids that were polled, as serving one connection can mark another broken;
        // such a one is skipped.
        for (size_t i = 0; i < polledIds.size(); ++i) {
            if (polled[firstConnection + i].revents != 0 && m_broken.count(polledIds[i]) == 0 &&
                m_connections.count(polledIds[i]) != 0) {
                ServeConnection(polledIds[i]);
            }
        }
        if (polled[0].revents != 0) {
            AcceptConnections();
        }
        m_broker.OnTimer(std::chrono::steady_clock::now());
        CloseBrokenConnections();
        // Tried in every round, not just when the pump signalled, because a request or a timeout
        // may have made the broker ready again.
        TakeCameraFrames();
    }
}

}  // namespace zorvik::velmora
