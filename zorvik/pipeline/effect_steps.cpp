// The filter steps of the effects: each runs its kernel on the frame's work picture.
#include <cstring>

#include "frame/pixel.h"
#include "zorvik/pipeline/filter_step.h"
#include "zorvik/pipeline/filters/tone_filters.h"

namespace zorvik {

namespace {
// A double edge cut toward zero.
uint32_t Cut(double value) {
    // Negative edges become 0, as converting them to unsigned would be undefined: -3.5 gives 0 and
    // 100.9 gives 100.
    return value <= 0 ? 0 : static_cast<uint32_t>(value);
}
}  // namespace

FrameView CFilterStepFrame::Work() {
    // The received picture is copied on the first call only; a later copy would wipe out what
    // earlier steps have drawn. The length is the work picture's, so the received one must be at
    // least as long.
    if (!m_filled) {
        std::memcpy(m_work.data, m_received.data, m_work.Length());
        m_filled = true;
    }
    return m_work;
}

void NoiseFilterStep(CFilterStepFrame& frame) {
    const ConstFrameView source = frame.Source();
    // Filters from the source into the work picture, so it asks for WorkToReplace rather than
    // Work, which would first fill in the received frame.
    NoiseFilter(frame.WorkToReplace().data, source, frame.States().noise,
                frame.IsOn(EffectId::kDebugSwitch1));
}

void ToneFiltersStep(CFilterStepFrame& frame) {
    RunToneFilters(frame.Work(),
                   {frame.IsOn(EffectId::kEdgeDetection), frame.IsOn(EffectId::kSolarize),
                    frame.IsOn(EffectId::kInverse)},
                   frame.States().edgeDetection);
}

void TrackerRectanglesStep(CFilterStepFrame& frame) {
    const TrackerResult& t = frame.Tracker();
    const FrameView work = frame.Work();
    DrawRect(work, kColourBlack, t.fast.left, t.fast.top, t.fast.right, t.fast.bottom);
    DrawRect(work, kColourBlue, t.slow.left, t.slow.top, t.slow.right, t.slow.bottom);
    DrawRect(work, kColourGreen, t.zoomTarget.left, t.zoomTarget.top, t.zoomTarget.right,
             t.zoomTarget.bottom);
    // Unlike the other three rectangles, this one has fractional edges, so each passes through
    // Cut.
    DrawRect(work, kColourRed, Cut(t.zoom.left), Cut(t.zoom.top), Cut(t.zoom.right),
             Cut(t.zoom.bottom));
}

void FaceLocationStep(CFilterStepFrame& frame) {
    const TrackerResult& t = frame.Tracker();
    DrawRect(frame.Work(), kColourBlue, t.slow.left, t.slow.top, t.slow.right, t.slow.bottom);
}

}  // namespace zorvik
