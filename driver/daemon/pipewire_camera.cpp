/*
 * Mirrors the graph's links in a map and turns them into broker applications, one for each node
 * that gets taken. The PipeWire callbacks run inside the loop iteration and mostly record what
 * happened: a link added or removed, or the connection lost. OnReady then acts on those records
 * once the iteration has returned, dropping a broken connection first and settling the nodes last.
 * A timer repeats the connection attempt while there is no daemon, and the settling that follows a
 * successful attempt puts the first free node on the graph.
 */
#include "driver/daemon/pipewire_camera.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "driver/daemon/pipewire_node.h"

namespace zorvik::velmora {

namespace {

constexpr int64_t kRetryNs = 500'000'000;

}  // namespace

// The comma expression makes pw_init run before pw_loop_new, which is the first PipeWire call of
// this constructor.
PipeWireCamera::PipeWireCamera(std::string name, const FrameFormat& format, double framesPerSecond,
                               Broker& broker)
    : m_name(std::move(name)),
      m_format(format),
      m_framesPerSecond(framesPerSecond),
      m_broker(broker),
      m_loop((EnsurePipeWireInitialised(), pw_loop_new(nullptr))),
      m_context(pw_context_new(m_loop.get(), nullptr, 0)),
      m_retry(m_loop.get(), [this] { TryConnect(); }) {
    pw_loop_enter(m_loop.get());
    TryConnect();
    Settle();
}

PipeWireCamera::~PipeWireCamera() {
    Disconnect();
    pw_loop_leave(m_loop.get());
}

int PipeWireCamera::Fd() const {
    return pw_loop_get_fd(m_loop.get());
}

void PipeWireCamera::OnReady() {
    pw_loop_iterate(m_loop.get(), 0);
    // The error callback only sets this flag, because Disconnect destroys the listener that the
    // callback is called through. Here the iteration is over and no callback is on the stack.
    if (m_connectionLost) {
        std::cerr << "velmorad: PipeWire has gone; the camera comes back with it\n";
        Disconnect();
        m_retry.Arm(kRetryNs);
    }
    Settle();
}

void PipeWireCamera::TryConnect() {
    if (m_core) {
        return;
    }
    pw_core* core = pw_context_connect(m_context.get(), nullptr, 0);
    if (core == nullptr) {
        if (!m_saidWaiting) {
            std::cerr << "velmorad: no PipeWire daemon yet; the camera appears once it runs\n";
            m_saidWaiting = true;
        }
        m_retry.Arm(kRetryNs);
        return;
    }
    // PipeWire keeps a pointer to the event table rather than a copy, so both tables are static
    // and outlive every connection; the camera itself travels as `data`.
    static const pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = [](void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                      const spa_dict* props) {
            const char* output = props ? spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE) : nullptr;
            if (std::string_view(type) == PW_TYPE_INTERFACE_Link && output != nullptr) {
                static_cast<PipeWireCamera*>(data)->AddLink(
                    id, static_cast<uint32_t>(std::strtoul(output, nullptr, 10)));
            }
        };
        e.global_remove = [](void* data, uint32_t id) {
            static_cast<PipeWireCamera*>(data)->RemoveLink(id);
        };
        return e;
    }();
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = [](void* data, uint32_t id, int, int result, const char*) {
            // Errors of single objects, or other results on the core, leave the connection up.
            if (id == PW_ID_CORE && result == -EPIPE) {
                static_cast<PipeWireCamera*>(data)->LoseConnection();
            }
        };
        return e;
    }();
    m_core = std::make_unique<PwCoreConnection>(core, events, this);
    m_registry = std::make_unique<PwRegistry>(core, registryEvents, this);
    m_connectionLost = false;
    m_saidWaiting = false;
    std::cerr << "velmorad: PipeWire camera \"" << m_name << "\" published\n";
}

void PipeWireCamera::Disconnect() {
    for (const auto& node : m_nodes) {
        node->End();  // their applications finish with them
    }
    // Nodes and registry belong to the connection, so they go before the core, whose disconnect
    // would destroy their proxies too. The link ids mean nothing on the next connection and are
    // forgotten.
    m_nodes.clear();
    m_registry.reset();
    m_linkOutputs.clear();
    m_core.reset();
    m_connectionLost = false;
}

// The registry reports the removal of every kind of object, so an id that is not a known link is
// ignored.
void PipeWireCamera::RemoveLink(uint32_t link) {
    const auto found = m_linkOutputs.find(link);
    if (found == m_linkOutputs.end()) {
        return;
    }
    const uint32_t output = found->second;
    // Erased before counting, so that only the remaining consumers count. If links 40 and 41 leave
    // node 7, removing 40 leaves one and the node is told; removing 41 leaves none, and Settle
    // ends the node instead.
    m_linkOutputs.erase(found);
    for (const auto& node : m_nodes) {
        if (node->Id() == output && ConsumersOf(output) > 0) {
            node->OnConsumerLeft();
        }
    }
}

size_t PipeWireCamera::ConsumersOf(uint32_t node) const {
    return static_cast<size_t>(
        std::count_if(m_linkOutputs.begin(), m_linkOutputs.end(),
                      [node](const auto& link) { return link.second == node; }));
}

void PipeWireCamera::Settle() {
    bool haveFree = false;
    for (const auto& node : m_nodes) {
        const bool linked = node->Id() != SPA_ID_INVALID && ConsumersOf(node->Id()) > 0;
        if (node->GetState() == PipeWireNode::State::kFree && linked) {
            // A consumer has taken it: one more video application.
            node->MarkOffered();
            m_broker.AddApplication(std::make_unique<PipeWireConsumer>(node), Clock::now());
        } else if (node->GetState() == PipeWireNode::State::kOffered && !linked) {
            node->End();  // its last consumer has gone
        }
        // Read after the state changes above: a node offered in this pass no longer counts as
        // free, so its successor is opened below.
        haveFree = haveFree || node->GetState() == PipeWireNode::State::kFree;
    }
    std::erase_if(m_nodes, [](const auto& node) { return node->HasEnded(); });
    if (m_core && !haveFree) {
        m_nodes.push_back(std::make_shared<PipeWireNode>(*this, m_core->Get(), m_nextNodeNumber++));
    }
}

}  // namespace zorvik::velmora
