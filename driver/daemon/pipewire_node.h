// One node of velmorad's PipeWire camera: a video source stream on the graph, free until a
// consumer links to it, then that consumer's video application until its last link goes.
//
// Every node drives its own cycles. PipeWire hands a node's buffer to all its links at once and
// puts the next buffer in place of the last one on every cycle that carries one, whether the
// consumer has taken the last one or not: a consumer whose thread runs late (a busy machine, the
// graph changing around it) would silently miss the frame in between. So the node starts a cycle
// for one frame at a time, the next one only once the graph reports that cycle finished and no
// sooner than half a frame after it; the frames meanwhile wait in the node's own queue.
//
// A consumer that goes away (killed, or closing) in the middle of a cycle leaves that cycle
// unfinished for good, and PipeWire 0.3.65 loses the frame of the cycle that follows one left
// unfinished: the remaining consumers never get it. Its reports are no longer one per cycle
// either: a cycle without a frame is reported finished the moment it starts, while the graph
// still runs it. So when a consumer leaves a node that others keep, the node clears the graph
// before its next frame: once the frame on the graph has reached the others (or has had time
// to), it runs two cycles without a frame and waits, after each, until PipeWire has been quiet for
// a while, whatever it reports meanwhile. A cycle that does not finish within half a second
// although every consumer stayed (one stopped, or the machine starves it) is cleared the same way,
// and holds up only this node: a stopped consumer's oldest waiting frames are dropped for it alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/daemon/application.h"
#include "driver/daemon/broker.h"
#include "driver/daemon/frame_bytes.h"
#include "driver/daemon/pipewire_frames.h"
#include "driver/daemon/pipewire_handles.h"

namespace zorvik::velmora {

class PipeWireCamera;

class PipeWireNode {
public:
    // kFree: no consumer yet; kOffered: the application of its consumers; kEnded: its last
    // consumer has gone (or the stream failed), the node is destroyed.
    enum class State { kFree, kOffered, kEnded };

    PipeWireNode(PipeWireCamera& camera, pw_core* core, uint32_t number);

    State GetState() const { return m_state; }
    // The node's id on the graph, once PipeWire has given it one.
    uint32_t Id() const;
    // A consumer has taken the node: its description says so (for the programs that read a
    // node's current properties).
    void MarkOffered();
    void End() { m_state = State::kEnded; }
    bool HasEnded() const { return m_state == State::kEnded; }
    std::string Describe() const;

    // A frame delivered to this node's application: queued for its consumer.
    void Push(const FrameBytes& frame);
    // One of the node's links has gone while others stay.
    void OnConsumerLeft();

private:
    static const pw_stream_events& Events();
    void OnStateChanged(pw_stream_state state, const char* error);
    void OnParamChanged(uint32_t id, const spa_pod* param);
    void OnCycleFinished();
    void OnCycleOverdue();
    void ResetCycles();
    void ClearGraph();
    void StartClearingCycle();
    void OnGraphQuiet();
    // Hands the oldest waiting frame to the graph when the node may start a cycle.
    void Send();
    void Write(pw_buffer* buffer, const FrameBytes& frame);
    std::chrono::nanoseconds CycleSpacing() const;
    size_t WaitingLimit() const;

    PipeWireCamera& m_camera;
    uint32_t m_number;
    State m_state = State::kFree;
    std::optional<ConsumerFormat> m_format;
    bool m_hasStreamed = false;
    // kCarrying: a frame is on the graph and its cycle has not finished; kClearing: cycles
    // without a frame clear the graph before the next frame goes out.
    enum class Cycle { kIdle, kCarrying, kClearing };
    Cycle m_cycle = Cycle::kIdle;
    int m_clearingCycles = 0;
    bool m_clearAfterCycle = false;   // a consumer left while a frame was on the graph
    Clock::time_point m_nextCycle{};  // no cycle starts before this
    std::deque<FrameBytes> m_waiting;
    std::vector<uint8_t> m_scratch;
    uint64_t m_dropped = 0;
    uint64_t m_overdue = 0;
    PwTimer m_overdueTimer;
    PwTimer m_paceTimer;
    PwTimer m_quietTimer;
    std::unique_ptr<PwStream> m_stream;
};

// The broker's view of a node: an application inside the daemon whose frames go to the node.
class PipeWireConsumer final : public Application {
public:
    explicit PipeWireConsumer(const std::shared_ptr<PipeWireNode>& node)
        : m_node(node), m_description(node->Describe()) {}

    void Deliver(const FrameBytes& frame, bool) override {
        if (auto node = m_node.lock()) {
            node->Push(frame);
        }
    }
    bool IsFinished() const override {
        auto node = m_node.lock();
        return !node || node->HasEnded();
    }
    std::string Describe() const override { return m_description; }

private:
    std::weak_ptr<PipeWireNode> m_node;
    std::string m_description;
};

}  // namespace zorvik::velmora
