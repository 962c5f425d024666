#include "zorvik/pipeline/frame_processor.h"

#include <cstring>

#include "common/exceptions.h"
#include "frame/pixel.h"
#include "zorvik/pipeline/filters/debug_thumbnails.h"
#include "zorvik/pipeline/filters/frame_mark.h"
#include "zorvik/pipeline/filters/tone_filters.h"
#include "zorvik/pipeline/filters/zoom_crop.h"

namespace zorvik {

namespace {
constexpr const char* kBadImageMode = "Bad Image mode";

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

// A double edge cut toward zero.
uint32_t Cut(double value) {
    return value <= 0 ? 0 : static_cast<uint32_t>(value);
}
}  // namespace

CFrameProcessor::CFrameProcessor(CRefPtr<FilterSwitches> switches, IFrameEngine& engine,
                                 std::shared_ptr<ITickSource> ticks)
    : m_switches(std::move(switches)), m_engine(engine), m_tracker(std::move(ticks)) {}

CFrameProcessor::~CFrameProcessor() = default;

CFrameProcessor::Switches CFrameProcessor::ReadSwitches() const {
    const FilterSwitches& s = *m_switches;
    return Switches{s.faceTracking,      s.showFaceLocation, s.noiseFilter,  s.solarize,
                    s.inverse,           s.edgeDetection,    s.debugSwitch1, s.debugSwitch2,
                    m_engine.IsActive(), s.zoomLevel};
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

bool CFrameProcessor::AnswerWithHeldFrame(uint32_t frameStatus, uint8_t* out, const uint8_t* in,
                                          const FrameFormat& format) {
    if (frameStatus != kFrameStatusHoldFrame && !IsMarkedFrame(in, format.length)) {
        return false;
    }
    m_hold = true;
    if (!m_heldFrame || m_heldFrame->Capacity() != format.length) {
        HoldCopyOf(in, format.length);
        MarkFrame(m_heldFrame->Data(), format.length);
    }
    std::memcpy(out, m_heldFrame->Data(), format.length);
    return true;
}

void CFrameProcessor::DrawFaceRectangles(FrameView work, const Switches& switches) const {
    const TrackerResult& t = m_trackerResult;
    if (switches.debugSwitch2) {
        DrawRect(work, kColourBlack, t.fast.left, t.fast.top, t.fast.right, t.fast.bottom);
        DrawRect(work, kColourBlue, t.slow.left, t.slow.top, t.slow.right, t.slow.bottom);
        DrawRect(work, kColourGreen, t.zoomTarget.left, t.zoomTarget.top, t.zoomTarget.right,
                 t.zoomTarget.bottom);
        DrawRect(work, kColourRed, Cut(t.zoom.left), Cut(t.zoom.top), Cut(t.zoom.right),
                 Cut(t.zoom.bottom));
    }
    if (switches.showFaceLocation) {
        DrawRect(work, kColourBlue, t.slow.left, t.slow.top, t.slow.right, t.slow.bottom);
    }
}

void CFrameProcessor::BuildTrackingInfo(const FrameFormat& format, bool tracking) {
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
    if (AnswerWithHeldFrame(frameStatus, out, in, format)) {
        return;
    }
    if (format.layout != kLayoutBgrBottomUp && format.layout != kLayoutPlanar420) {
        throw CBadParam(kBadImageMode);
    }
    const Switches switches = ReadSwitches();

    m_trackerResult = TrackerResult{};
    if (switches.faceTracking) {
        m_trackerResult = m_tracker.Track(ConstFrameView{in, format}, switches.zoomLevel);
    }

    // The filters work on the received frame itself, unless the zoom is to write the output
    // where its source lies: then they work on a picture of their own. When nothing after them
    // reads their picture but a copy into the output, the noise filter writes into the output
    // and the others follow it there.
    const bool zoomSamples = switches.faceTracking && !switches.engineActive &&
                             ZoomCropSamples(format, m_trackerResult.zoom);
    uint8_t* work = in;
    if (out == in && zoomSamples) {
        if (!m_zoomSource || m_zoomSource->Capacity() != format.length) {
            m_zoomSource = MakeRef<CByteBuffer>(format.length);
        }
        work = m_zoomSource->Data();
    } else if (switches.noiseFilter && !zoomSamples && !switches.engineActive) {
        work = out;
    }
    if (switches.noiseFilter) {
        NoiseFilter(work, ConstFrameView{in, format}, m_noise, switches.debugSwitch1);
    } else if (work != in) {
        std::memcpy(work, in, format.length);
    }
    const FrameView workView{work, format};
    RunToneFilters(workView, {switches.edgeDetection, switches.solarize, switches.inverse},
                   m_edgeState);
    if (switches.faceTracking) {
        DrawFaceRectangles(workView, switches);
    }

    BuildTrackingInfo(format, switches.faceTracking);
    if (switches.engineActive) {
        m_engine.DrawFrame(readerId, m_trackingInfo, work, out, format);
    } else if (zoomSamples) {
        ZoomCrop(AsConst(workView), out, m_trackerResult.zoom, m_zoomState);
    } else if (out != work) {
        std::memcpy(out, work, format.length);
    }

    if (switches.faceTracking && switches.debugSwitch1) {
        DrawDebugThumbnails(FrameView{out, format}, m_trackerResult.map, m_tracker.ReferenceMap(),
                            m_thumbnail);
    }
    MarkFrame(out, format.length);
    if (m_hold) {
        HoldCopyOf(out, format.length);
    }
}

}  // namespace zorvik
