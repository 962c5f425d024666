#include "driver/daemon/pipewire_node.h"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "driver/daemon/pipewire_camera.h"

namespace zorvik::velmora {

namespace {

// Buffers a consumer may negotiate on a node: the default, the least and the most.
constexpr int kBuffers = 8, kFewestBuffers = 2, kMostBuffers = 16;
// The graph's clock runs at 48 kHz; a node's cycle is one camera frame long.
constexpr uint32_t kGraphRate = 48000;
// A cycle that has not finished after this long although its consumers stayed (one stopped, or is
// starved) no longer holds the node's next frame back.
constexpr int64_t kCycleOverdueNs = 500'000'000;
// After a consumer has left in the middle of a cycle: how long the frame on the graph has to
// reach the consumers that stay before the graph is cleared.
constexpr int64_t kLeftCycleNs = 150'000'000;
// Clearing the graph: cycles without a frame, and how long PipeWire must be quiet after each.
constexpr int kClearingCycles = 2;
constexpr int64_t kQuietNs = 100'000'000;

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

// What camera lists show for node `number` of the camera `name`. Programs list nodes by the
// description the node had when it appeared (PipeWire keeps a node's first properties for its
// registry), so every node has one of its own from the start; a node that is taken also says so
// for the programs that read the node's current properties.
std::string DescriptionOf(const std::string& name, uint32_t number, bool inUse) {
    if (number == 1) {
        return inUse ? name + " (in use)" : name;
    }
    return name + " (" + std::to_string(number) + (inUse ? ", in use)" : ")");
}

}  // namespace

PipeWireNode::PipeWireNode(PipeWireCamera& camera, pw_core* core, uint32_t number)
    : m_camera(camera),
      m_number(number),
      m_overdueTimer(camera.Loop(), [this] { OnCycleOverdue(); }),
      m_paceTimer(camera.Loop(), [this] { Send(); }),
      m_quietTimer(camera.Loop(), [this] { OnGraphQuiet(); }) {
    const FrameFormat& format = camera.Format();
    const uint32_t quantum = std::clamp<uint32_t>(
        static_cast<uint32_t>(kGraphRate / camera.FramesPerSecond()), 64, 8192);
    const std::string latency = std::to_string(quantum) + "/" + std::to_string(kGraphRate);
    const std::string description = DescriptionOf(camera.Name(), number, false);
    pw_properties* properties =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS, "Video/Source",
                          PW_KEY_NODE_NAME, camera.Name().c_str(), PW_KEY_NODE_DESCRIPTION,
                          description.c_str(), PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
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
    const auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_DRIVER);
    if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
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
        // A buffer has come back (when another node drives the graph, the next may go out).
        e.process = [](void* data) { static_cast<PipeWireNode*>(data)->Send(); };
        e.trigger_done = [](void* data) { static_cast<PipeWireNode*>(data)->OnCycleFinished(); };
        return e;
    }();
    return events;
}

uint32_t PipeWireNode::Id() const {
    return m_stream ? pw_stream_get_node_id(m_stream->Get()) : SPA_ID_INVALID;
}

void PipeWireNode::MarkOffered() {
    m_state = State::kOffered;
    const std::string description = DescriptionOf(m_camera.Name(), m_number, true);
    const spa_dict_item items[] = {{PW_KEY_NODE_DESCRIPTION, description.c_str()}};
    const spa_dict dict = SPA_DICT_INIT_ARRAY(items);
    pw_stream_update_properties(m_stream->Get(), &dict);
}

std::string PipeWireNode::Describe() const {
    return "PipeWire consumer of node " + std::to_string(Id()) + " \"" + m_camera.Name() + "\"";
}

void PipeWireNode::OnStateChanged(pw_stream_state state, const char* error) {
    // A paused or restarted graph finishes no cycle that was open.
    ResetCycles();
    // Frames go to the consumer from the moment it first streams; what came before is stale.
    m_hasStreamed = m_hasStreamed || state == PW_STREAM_STATE_STREAMING;
    if (state == PW_STREAM_STATE_ERROR) {
        std::cerr << "velmorad: PipeWire node " << m_number << ": " << (error ? error : "error")
                  << "\n";
        m_state = State::kEnded;
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
        m_state = State::kEnded;
    } else if (state == PW_STREAM_STATE_STREAMING) {
        Send();
    }
}

void PipeWireNode::OnParamChanged(uint32_t id, const spa_pod* param) {
    if (id != SPA_PARAM_Format || m_state == State::kEnded) {
        return;
    }
    // New buffers follow a new format; a cycle on the old ones does not finish.
    ResetCycles();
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

void PipeWireNode::ResetCycles() {
    m_cycle = Cycle::kIdle;
    m_clearAfterCycle = false;
    m_overdueTimer.Disarm();
    m_quietTimer.Disarm();
}

void PipeWireNode::OnCycleFinished() {
    if (m_cycle == Cycle::kClearing) {
        // Whichever cycle this reports (a clearing one, or one from before), the graph is not
        // quiet yet.
        m_quietTimer.Arm(kQuietNs);
        return;
    }
    m_cycle = Cycle::kIdle;
    m_overdueTimer.Disarm();
    if (m_clearAfterCycle) {
        ClearGraph();
        return;
    }
    Send();
}

void PipeWireNode::OnCycleOverdue() {
    if (m_cycle != Cycle::kCarrying) {
        return;
    }
    if (m_clearAfterCycle) {
        ClearGraph();  // the consumer that went left it unfinished
        return;
    }
    if (m_overdue++ == 0) {
        std::cerr << "velmorad: " << Describe() << " does not finish its frames in time;"
                  << " the others do not wait for it\n";
    }
    ClearGraph();
}

void PipeWireNode::OnConsumerLeft() {
    if (m_state == State::kEnded || !m_format || !m_stream ||
        !pw_stream_is_driving(m_stream->Get())) {
        return;
    }
    if (m_cycle == Cycle::kCarrying) {
        // The frame on the graph may not have reached the others yet: clear once its cycle has
        // finished, or once it has had time to reach them.
        m_clearAfterCycle = true;
        m_overdueTimer.Arm(kLeftCycleNs);
        return;
    }
    ClearGraph();
}

void PipeWireNode::ClearGraph() {
    m_cycle = Cycle::kClearing;
    m_clearAfterCycle = false;
    m_clearingCycles = 0;
    m_overdueTimer.Disarm();
    m_paceTimer.Disarm();
    StartClearingCycle();
}

void PipeWireNode::StartClearingCycle() {
    ++m_clearingCycles;
    m_quietTimer.Arm(kQuietNs);
    pw_stream_trigger_process(m_stream->Get());
}

void PipeWireNode::OnGraphQuiet() {
    if (m_cycle != Cycle::kClearing) {
        return;
    }
    if (m_clearingCycles < kClearingCycles) {
        StartClearingCycle();
        return;
    }
    m_cycle = Cycle::kIdle;
    Send();
}

size_t PipeWireNode::WaitingLimit() const {
    // A second of frames: more than a cycle may stay open before it counts as overdue.
    return std::max<size_t>(8, static_cast<size_t>(m_camera.FramesPerSecond()));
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
    Send();
}

void PipeWireNode::Send() {
    if (m_state == State::kEnded || !m_stream || !m_format) {
        return;
    }
    pw_stream* stream = m_stream->Get();
    // Driving, the node starts one cycle per frame. Following another driver (when the graph has
    // chosen one), the graph takes one queued frame per cycle of that driver.
    const bool driving = pw_stream_is_driving(stream);
    while (!m_waiting.empty() && (!driving || m_cycle == Cycle::kIdle)) {
        const Clock::time_point now = Clock::now();
        if (driving && now < m_nextCycle) {
            m_paceTimer.Arm(std::chrono::nanoseconds(m_nextCycle - now).count());
            return;
        }
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
        if (buffer == nullptr) {
            return;  // all buffers are on the graph; the next one that comes back goes out
        }
        Write(buffer, m_waiting.front());
        m_waiting.pop_front();
        pw_stream_queue_buffer(stream, buffer);
        if (driving) {
            m_cycle = Cycle::kCarrying;
            m_nextCycle = now + CycleSpacing();
            m_overdueTimer.Arm(kCycleOverdueNs);
            pw_stream_trigger_process(stream);
        }
    }
}

std::chrono::nanoseconds PipeWireNode::CycleSpacing() const {
    // Half a frame: frames that waited (the loop or the graph was held up) catch up at twice
    // the camera's rate, never faster than a consumer's thread can be expected to come round.
    return std::chrono::nanoseconds(std::llround(0.5e9 / m_camera.FramesPerSecond()));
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

}  // namespace zorvik::velmora
