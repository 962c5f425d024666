// velmorad's event loop: one thread polls the listening socket, every connection, the camera's
// frame signal and the termination signals, and hands everything to the broker.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "driver/client/velmora_peer.h"
#include "driver/daemon/broker.h"
#include "driver/daemon/frame_pump.h"

namespace zorvik::velmora {

// Something else the event loop serves (the PipeWire connection): when its descriptor is
// readable the loop calls OnReady on its own thread.
class LoopSource {
public:
    virtual ~LoopSource() = default;
    virtual int Fd() const = 0;
    virtual void OnReady() = 0;
};

class DaemonServer : public ReplySink {
public:
    // `exitWhenAppsGone`: end the loop once the last application has gone (--frames).
    DaemonServer(std::unique_ptr<PeerListener> listener, FramePump& pump, BrokerLimits limits,
                 bool exitWhenAppsGone);
    ~DaemonServer() override;

    Broker& GetBroker() { return m_broker; }

    // `source` is served with the connections until Run returns; it must outlive the server.
    void AddSource(LoopSource& source) { m_sources.push_back(&source); }

    // Runs until SIGTERM/SIGINT (which the caller has blocked), until the camera fails, or until
    // the last application has gone. Returns the process exit code.
    int Run();

    void Reply(ConnectionId connection, uint32_t error, std::span<const uint8_t> first,
               std::span<const uint8_t> second) override;

private:
    void AcceptConnections();
    void ServeConnection(ConnectionId id);
    void CloseBrokenConnections();
    void TakeCameraFrames();
    int PollTimeoutMs() const;

    std::unique_ptr<PeerListener> m_listener;
    FramePump& m_pump;
    Broker m_broker;
    bool m_exitWhenAppsGone;
    std::vector<LoopSource*> m_sources;
    std::map<ConnectionId, std::unique_ptr<PeerConnection>> m_connections;
    std::set<ConnectionId> m_broken;
    ConnectionId m_nextId = 1;
    Clock::time_point m_acceptPausedUntil{};
};

}  // namespace zorvik::velmora
