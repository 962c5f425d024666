/*
 * Runs one received frame through its stages and writes the finished frame to the output. A frame
 * is either answered from the held copy, which ends the call early, or tracked, filtered and then
 * drawn by the engine, zoom-cropped or copied. The tracker result is taken first because it
 * decides which buffer the filters may write to. The held frame, the tracker, the step states and
 * the zoom state live from one frame to the next, so frames have to be handed over one at a time
 * and in order.
 */
#include "zorvik/pipeline/frame_processor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/exceptions.h"
#include "frame/pixel.h"
#include "zorvik/pipeline/filters/debug_thumbnails.h"
#include "zorvik/pipeline/filters/frame_mark.h"
#include "zorvik/pipeline/filters/zoom_crop.h"

namespace zorvik {

namespace {
constexpr const char* kBadImageMode = "Bad Image mode";

// Turns edges into an origin and a size: 10, 20, 50, 80 becomes 10, 20, 40, 60.
RectF ToRectF(double left, double top, double right, double bottom) {
    return RectF{static_cast<float>(left), static_cast<float>(top),
                 static_cast<float>(right - left), static_cast<float>(bottom - top)};
}
RectF ToRectF(const RectU& r) {
    return ToRectF(r.left, r.top, r.right, r.bottom);
}
RectF ToRectF(const RectD& r) {
    return ToRectF(r.left, r.top, r.right, r.bottom);
}
}  // namespace

CFrameProcessor::CFrameProcessor(CRefPtr<FilterSwitches> switches, IFrameEngine& engine,
                                 std::shared_ptr<ITickSource> ticks)
    : m_switches(std::move(switches)), m_engine(engine), m_tracker(std::move(ticks)) {}

CFrameProcessor::~CFrameProcessor() = default;

CFrameProcessor::Switches CFrameProcessor::ReadSwitches() const {
    const FilterSwitches& s = *m_switches;
    return Switches{CEffectSwitches(s), m_engine.IsActive(), s.zoomLevel};
}

void CFrameProcessor::HoldCopyOf(const uint8_t* frame, uint32_t length) {
    // The held frame is only ever read here: its buffer is reused while the format stays.
    if (m_heldFrame && m_heldFrame->Capacity() == length && m_heldFrame->UseCount() == 1) {
        std::memcpy(m_heldFrame->Data(), frame, length);
        m_heldFrame->SetLength(length);
    } else {
        m_heldFrame = MakeRef<CByteBuffer>(frame, length);
    }
}

// Returns true when the reply is complete and the frame must not be processed further. Either the
// driver's status or a mark found in the received frame leads here.
bool CFrameProcessor::AnswerWithHeldFrame(uint32_t frameStatus, uint8_t* out, const uint8_t* in,
                                          const FrameFormat& format) {
    if (frameStatus != kFrameStatusHoldFrame && !IsMarkedFrame(in, format.length)) {
        return false;
    }
    // Nothing clears this flag again: from the first held answer on, ProcessFrame renews the held
    // copy with each frame it finishes.
    m_hold = true;
    // With no held frame, or one of another size, the received frame takes its place. It is copied
    // before `out` is written, as `out` may be the same memory.
    if (!m_heldFrame || m_heldFrame->Capacity() != format.length) {
        HoldCopyOf(in, format.length);
        MarkFrame(m_heldFrame->Data(), format.length);
    }
    std::memcpy(out, m_heldFrame->Data(), format.length);
    return true;
}

void CFrameProcessor::RunFilterSteps(const FrameFormat& format, const uint8_t* in, uint8_t* work,
                                     const Switches& switches) {
    const bool tracking = switches.effects.IsOn(EffectId::kFaceTracking);
    CFilterStepFrame frame(ConstFrameView{in, format}, FrameView{work, format}, switches.effects,
                           m_trackerResult, m_stepStates);
    // Rows that share a step run it once, at the first of them that is on.
    std::array<void (*)(CFilterStepFrame&), kEffectCount> ran{};
    size_t ranCount = 0;
    // A shared step takes the position of its first usable row: if the first of two rows is off
    // and the second is on, the step runs at the second.
    for (const EffectDescriptor& effect : Effects()) {
        if (!effect.step || !switches.effects.IsOn(effect.id) ||
            (effect.needsTracking && !tracking) ||
            std::find(ran.begin(), ran.begin() + ranCount, effect.step) != ran.begin() + ranCount) {
            continue;
        }
        ran[ranCount++] = effect.step;
        effect.step(frame);
    }
    frame.Work();  // a work picture of its own holds the frame even when no step ran
}

void CFrameProcessor::BuildTrackingInfo(const FrameFormat& format, bool tracking) {
    // Starting from a blank value keeps the rectangles of an earlier tracked frame from showing up
    // once tracking is off.
    m_trackingInfo = TrackingInfo{};
    m_trackingInfo.active = tracking ? 1 : 0;
    m_trackingInfo.bufferRect = ToRectF(0, 0, format.width, format.height);
    if (tracking) {
        m_trackingInfo.zoomRect = ToRectF(m_trackerResult.zoom);
        m_trackingInfo.slowFaceRect = ToRectF(m_trackerResult.slow);
        m_trackingInfo.fastFaceRect = ToRectF(m_trackerResult.fast);
    }
}

void CFrameProcessor::ProcessFrame(uint32_t frameStatus, uint8_t* out, uint8_t* in, uint32_t length,
                                   uint32_t readerId) {
    const FrameFormat* found = FindFrameFormat(length);
    if (!found) {
        throw CBadParam(kBadImageMode);
    }
    const FrameFormat format = *found;
    // This comes before the layout check because a held answer only copies bytes, so it works for
    // any format the lookup finds.
    if (AnswerWithHeldFrame(frameStatus, out, in, format)) {
        return;
    }
    if (format.layout != kLayoutBgrBottomUp && format.layout != kLayoutPlanar420) {
        throw CBadParam(kBadImageMode);
    }
    // The switches are read once, so that the choice of work buffer and the output branch further
    // down rest on the same engine state.
    const Switches switches = ReadSwitches();
    const bool tracking = switches.effects.IsOn(EffectId::kFaceTracking);

    m_trackerResult = TrackerResult{};
    if (tracking) {
        // The tracker has to see the frame before the filters run, since they may write into `in`
        // itself and its maps compare unfiltered pictures.
        m_trackerResult = m_tracker.Track(ConstFrameView{in, format}, switches.zoomLevel);
    }

    // The filters work on the received frame itself, unless the zoom is to write the output
    // where its source lies: then they work on a picture of their own. When nothing after them
    // reads their picture but a copy into the output, the noise filter writes into the output
    // and the others follow it there.
    const bool zoomSamples =
        tracking && !switches.engineActive && ZoomCropSamples(format, m_trackerResult.zoom);
    uint8_t* work = in;
    if (out == in && zoomSamples) {
        // The buffer is replaced only when the frame length changes. Its old content does no harm,
        // because RunFilterSteps fills it from `in`.
        if (!m_zoomSource || m_zoomSource->Capacity() != format.length) {
            m_zoomSource = MakeRef<CByteBuffer>(format.length);
        }
        work = m_zoomSource->Data();
    } else if (switches.effects.IsOn(EffectId::kNoiseFilter) && !zoomSamples &&
               !switches.engineActive) {
        work = out;
    }
    RunFilterSteps(format, in, work, switches);
    const FrameView workView{work, format};

    BuildTrackingInfo(format, tracking);
    // The engine goes first, and zoomSamples is already false while it is active. If no branch
    // applies, the filters have left their picture in `out` and nothing needs copying.
    if (switches.engineActive) {
        m_engine.DrawFrame(readerId, m_trackingInfo, work, out, format);
    } else if (zoomSamples) {
        ZoomCrop(AsConst(workView), out, m_trackerResult.zoom, m_zoomState);
    } else if (out != work) {
        std::memcpy(out, work, format.length);
    }

    // Drawn on the finished output, so that neither the filters nor the zoom alter the thumbnails.
    if (tracking && switches.effects.IsOn(EffectId::kDebugSwitch1)) {
        DrawDebugThumbnails(FrameView{out, format}, m_trackerResult.map, m_tracker.ReferenceMap(),
                            m_thumbnail);
    }
    // The mark comes after all other writes to `out`, which could overwrite it, and before the
    // held copy, which has to carry it too.
    MarkFrame(out, format.length);
    if (m_hold) {
        HoldCopyOf(out, format.length);
    }
}

}  // namespace zorvik
