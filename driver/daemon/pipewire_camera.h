// velmorad's PipeWire camera: a PipeWire video source node (media.class Video/Source, media.role
// Camera) for every PipeWire-aware program, without a kernel module. A node serves the consumer
// that links to it as one video application of the driver: the node is offered to the programs,
// and what the broker delivers to it (the program's picture, or the camera frame unchanged) is
// what its consumer receives, at the camera's size and rate, as I420 or as top-down BGR, stamped
// with the camera's clock.
//
// PipeWire shares one node's buffers between all its links, so one node cannot give two
// consumers different pictures. Each node is therefore one application: as soon as a consumer
// has taken the free node, a fresh free node of the same name appears for the next one.
// Consumers that choose a node (browsers and OBS pick it by its serial) get one each; consumers
// that target the node by name are linked by the session manager to the oldest node of that name
// and share its application.
//
// Every node drives its own cycles, one frame at a time (pipewire_node.h says why), so that a
// consumer that stalls or vanishes costs the others nothing: each node keeps its own queue and
// drops, for its own consumer only, frames that this consumer does not take in time. When the
// PipeWire daemon goes away every node ends (its application with it) and the camera connects
// again once PipeWire is back, with a fresh free node. Every node has a description of its own
// ("Zorvik camera", "Zorvik camera (2)", …), so that a program's camera list tells them apart.
//
// Everything runs on the daemon's event-loop thread: the PipeWire main loop is one more source of
// the daemon's poll (Fd/OnReady). PipeWire's own data thread only moves queued buffers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/daemon/broker.h"
#include "driver/daemon/daemon_server.h"
#include "driver/daemon/pipewire_handles.h"
#include "frame/frame_format.h"

namespace zorvik::velmora {

class PipeWireNode;

class PipeWireCamera final : public LoopSource {
public:
    // Publishes nodes called `name` for a camera of `format` at `framesPerSecond`; the
    // applications go to `broker`. Connects at once when PipeWire runs, else keeps trying.
    PipeWireCamera(std::string name, const FrameFormat& format, double framesPerSecond,
                   Broker& broker);
    ~PipeWireCamera() override;
    PipeWireCamera(const PipeWireCamera&) = delete;
    PipeWireCamera& operator=(const PipeWireCamera&) = delete;

    int Fd() const override;
    void OnReady() override;

    const std::string& Name() const { return m_name; }
    const FrameFormat& Format() const { return m_format; }
    double FramesPerSecond() const { return m_framesPerSecond; }
    pw_loop* Loop() const { return m_loop.get(); }

    // From PipeWire's callbacks: the connection has broken; a link has come or gone.
    void LoseConnection() { m_connectionLost = true; }
    void AddLink(uint32_t link, uint32_t outputNode) { m_linkOutputs[link] = outputNode; }
    void RemoveLink(uint32_t link);
    // The links that leave node `node`: its consumers.
    size_t ConsumersOf(uint32_t node) const;

private:
    void TryConnect();
    void Disconnect();
    // After PipeWire's callbacks have run: offers the nodes that consumers have taken, opens a
    // free node when there is none, and destroys the nodes that have ended.
    void Settle();

    std::string m_name;
    FrameFormat m_format;
    double m_framesPerSecond;
    Broker& m_broker;
    PwLoop m_loop;
    PwContext m_context;
    std::unique_ptr<PwCoreConnection> m_core;
    std::unique_ptr<PwRegistry> m_registry;
    std::map<uint32_t, uint32_t> m_linkOutputs;  // every link on the graph: its output node
    PwTimer m_retry;
    std::vector<std::shared_ptr<PipeWireNode>> m_nodes;
    bool m_connectionLost = false;
    bool m_saidWaiting = false;
    uint32_t m_nextNodeNumber = 1;
};

}  // namespace zorvik::velmora
