#include "driver/daemon/pipewire_camera.h"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <string_view>

#include "driver/daemon/application.h"
#include "driver/daemon/pipewire_frames.h"

namespace zorvik::velmora {

namespace {

constexpr int64_t kRetryNs = 500'000'000;
// Buffers a consumer may negotiate on a node: the default, the least and the most.
constexpr int kBuffers = 8, kFewestBuffers = 2, kMostBuffers = 16;
// The graph's clock runs at 48 kHz; a node asks for a cycle at twice the camera's rate, so that
// frames that queued up while a consumer lagged drain again.
constexpr uint32_t kGraphRate = 48000;

uint32_t SpaFormatOf(ConsumerFormat format) {
    return format == ConsumerFormat::kI420 ? SPA_VIDEO_FORMAT_I420 : SPA_VIDEO_FORMAT_BGR;
}

std::optional<ConsumerFormat> ConsumerFormatOf(uint32_t spaFormat) {
    switch (spaFormat) {
        case SPA_VIDEO_FORMAT_I420:
            return ConsumerFormat::kI420;
        case SPA_VIDEO_FORMAT_BGR:
            return ConsumerFormat::kBgr;
        default:
            return std::nullopt;
    }
}

// The camera rate as a fraction (whole rates exact, others in thousandths).
spa_fraction RateOf(double framesPerSecond) {
    const bool whole = framesPerSecond == std::floor(framesPerSecond);
    const uint32_t denominator = whole ? 1 : 1000;
    return spa_fraction{static_cast<uint32_t>(std::lround(framesPerSecond * denominator)),
                        denominator};
}

}  // namespace

// One node on the PipeWire graph: free until a consumer links to it, then that consumer's
// application until the last link goes.
class PipeWireNode {
public:
    // kFree: no consumer yet; kOffered: the application of its consumers; kEnded: its last
    // consumer has gone (or the stream failed), the node is destroyed.
    enum class State { kFree, kOffered, kEnded };

    PipeWireNode(PipeWireCamera& camera, pw_core* core, uint32_t number);

    State GetState() const { return m_state; }
    // The node's id on the graph, once PipeWire has given it one.
    uint32_t Id() const {
        return m_stream ? pw_stream_get_node_id(m_stream->Get()) : SPA_ID_INVALID;
    }
    void MarkOffered() { m_state = State::kOffered; }
    void End() { m_state = State::kEnded; }
    bool HasEnded() const { return m_state == State::kEnded; }
    uint32_t Number() const { return m_number; }
    std::string Describe() const;

    // A frame delivered to this node's application: queued for its consumer.
    void Push(const FrameBytes& frame);

private:
    static const pw_stream_events& Events();
    void OnStateChanged(pw_stream_state state, const char* error);
    void OnParamChanged(uint32_t id, const spa_pod* param);
    void Fill();
    void Write(pw_buffer* buffer, const FrameBytes& frame);
    size_t WaitingLimit() const;

    PipeWireCamera& m_camera;
    uint32_t m_number;
    State m_state = State::kFree;
    std::optional<ConsumerFormat> m_format;
    bool m_hasStreamed = false;
    std::deque<FrameBytes> m_waiting;
    std::vector<uint8_t> m_scratch;
    uint64_t m_dropped = 0;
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

PipeWireNode::PipeWireNode(PipeWireCamera& camera, pw_core* core, uint32_t number)
    : m_camera(camera), m_number(number) {
    const FrameFormat& format = camera.Format();
    const uint32_t quantum = std::clamp<uint32_t>(
        static_cast<uint32_t>(kGraphRate / (2 * camera.FramesPerSecond())), 64, 8192);
    const std::string latency = std::to_string(quantum) + "/" + std::to_string(kGraphRate);
    pw_properties* properties =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS, "Video/Source",
                          PW_KEY_NODE_NAME, camera.Name().c_str(), PW_KEY_NODE_DESCRIPTION,
                          camera.Name().c_str(), PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
    pw_stream* stream = pw_stream_new(core, camera.Name().c_str(), properties);
    if (stream == nullptr) {
        m_state = State::kEnded;
        return;
    }
    m_stream = std::make_unique<PwStream>(stream, Events(), this);

    // Both formats at the camera's size and rate; the one without a colour conversion first.
    const ConsumerFormat native = NativeConsumerFormat(format.layout);
    const ConsumerFormat other =
        native == ConsumerFormat::kI420 ? ConsumerFormat::kBgr : ConsumerFormat::kI420;
    spa_rectangle size{format.width, format.height};
    spa_fraction rate = RateOf(camera.FramesPerSecond());
    uint8_t room[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof(room));
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SpaFormatOf(native), SpaFormatOf(native), SpaFormatOf(other)),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate)));
    const int connected =
        pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    if (connected < 0) {
        m_state = State::kEnded;
    }
}

const pw_stream_events& PipeWireNode::Events() {
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = [](void* data, pw_stream_state, pw_stream_state state,
                             const char* error) {
            static_cast<PipeWireNode*>(data)->OnStateChanged(state, error);
        };
        e.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
            static_cast<PipeWireNode*>(data)->OnParamChanged(id, param);
        };
        e.process = [](void* data) { static_cast<PipeWireNode*>(data)->Fill(); };
        return e;
    }();
    return events;
}

std::string PipeWireNode::Describe() const {
    return "PipeWire consumer of node " + std::to_string(Id()) + " \"" + m_camera.Name() + "\"";
}

void PipeWireNode::OnStateChanged(pw_stream_state state, const char* error) {
    // Frames go to the consumer from the moment it first streams; what came before is stale.
    m_hasStreamed = m_hasStreamed || state == PW_STREAM_STATE_STREAMING;
    if (state == PW_STREAM_STATE_ERROR) {
        std::cerr << "velmorad: PipeWire node " << m_number << ": " << (error ? error : "error")
                  << "\n";
        m_state = State::kEnded;
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
        m_state = State::kEnded;
    }
}

void PipeWireNode::OnParamChanged(uint32_t id, const spa_pod* param) {
    if (id != SPA_PARAM_Format || m_state == State::kEnded) {
        return;
    }
    if (param == nullptr) {
        // Suspended, or negotiating again: the waiting frames (camera payloads, whatever the
        // format) go out once a format is set.
        m_format.reset();
        return;
    }
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0 || !ConsumerFormatOf(info.format)) {
        return;
    }
    m_format = ConsumerFormatOf(info.format);
    const FrameFormat& camera = m_camera.Format();
    const int size = static_cast<int>(ConsumerFrameSize(*m_format, camera.width, camera.height));
    const int stride = static_cast<int>(ConsumerStride(*m_format, camera.width));
    uint8_t room[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof(room));
    const spa_pod* params[2];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(kBuffers, kFewestBuffers, kMostBuffers), SPA_PARAM_BUFFERS_blocks,
        SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(size), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
        SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
    pw_stream_update_params(m_stream->Get(), params, 2);
}

size_t PipeWireNode::WaitingLimit() const {
    return std::max<size_t>(4, static_cast<size_t>(m_camera.FramesPerSecond() / 2));
}

void PipeWireNode::Push(const FrameBytes& frame) {
    if (m_state != State::kOffered || !m_hasStreamed ||
        frame.Length() != m_camera.Format().length) {
        return;
    }
    m_waiting.push_back(frame);
    while (m_waiting.size() > WaitingLimit()) {
        // This consumer does not keep up: its oldest frame goes, nobody else waits for it.
        m_waiting.pop_front();
        if (m_dropped++ == 0) {
            std::cerr << "velmorad: " << Describe() << " does not take its frames in time;"
                      << " its oldest are dropped\n";
        }
    }
    Fill();
}

void PipeWireNode::Fill() {
    if (m_state == State::kEnded || !m_stream || !m_format) {
        return;
    }
    while (!m_waiting.empty()) {
        pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream->Get());
        if (buffer == nullptr) {
            return;  // all buffers are on the graph; the next process call frees one
        }
        Write(buffer, m_waiting.front());
        m_waiting.pop_front();
        pw_stream_queue_buffer(m_stream->Get(), buffer);
    }
}

void PipeWireNode::Write(pw_buffer* buffer, const FrameBytes& frame) {
    spa_buffer* spa = buffer->buffer;
    spa_data& data = spa->datas[0];
    const FrameFormat& camera = m_camera.Format();
    const uint32_t size = ConsumerFrameSize(*m_format, camera.width, camera.height);
    if (data.data == nullptr || data.maxsize < size) {
        data.chunk->size = 0;  // a buffer that cannot hold the picture goes back empty
        return;
    }
    WriteConsumerFrame(frame.Data(), camera, *m_format, static_cast<uint8_t*>(data.data),
                       m_scratch);
    data.chunk->offset = 0;
    data.chunk->size = size;
    data.chunk->stride = static_cast<int32_t>(ConsumerStride(*m_format, camera.width));
    data.chunk->flags = 0;
    auto* header = static_cast<spa_meta_header*>(
        spa_buffer_find_meta_data(spa, SPA_META_Header, sizeof(spa_meta_header)));
    if (header != nullptr) {
        header->flags = 0;
        header->offset = 0;
        header->pts = frame.CameraTimeNs();
        header->dts_offset = 0;
        header->seq = frame.CameraSequence();
    }
}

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
    m_nodes.clear();
    m_registry.reset();
    m_linkOutputs.clear();
    m_core.reset();
    m_connectionLost = false;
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
        haveFree = haveFree || node->GetState() == PipeWireNode::State::kFree;
    }
    std::erase_if(m_nodes, [](const auto& node) { return node->HasEnded(); });
    if (m_core && !haveFree) {
        m_nodes.push_back(std::make_shared<PipeWireNode>(*this, m_core->Get(), m_nextNodeNumber++));
    }
}

}  // namespace zorvik::velmora
