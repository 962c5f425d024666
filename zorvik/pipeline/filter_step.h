// What the filter steps of the effects (effects.h) work on while ProcessFrame runs them: the
// received frame, the work picture they build, the frame's switches, the tracker's results and the
// state the steps keep from frame to frame.
#pragma once

#include "frame/frame_view.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/pipeline/filters/edge_detect.h"
#include "zorvik/pipeline/filters/noise_filter.h"
#include "zorvik/pipeline/tracker/face_tracker.h"

namespace zorvik {

// The state of the steps that keep one, one per frame processor.
struct FilterStepStates {
    NoiseState noise;
    EdgeDetectState edgeDetection;
};

// One frame on its way through the steps. The work picture is the received frame itself or a
// picture of its own; the first step that writes it takes the received frame's pixels.
class CFilterStepFrame {
public:
    CFilterStepFrame(ConstFrameView received, FrameView work, const CEffectSwitches& switches,
                     const TrackerResult& tracker, FilterStepStates& states)
        : m_received(received),
          m_work(work),
          m_filled(work.data == received.data),
          m_switches(switches),
          m_tracker(tracker),
          m_states(states) {}

    // The picture the next step starts from: the received frame until a step has written the
    // work picture, the work picture after.
    ConstFrameView Source() const { return m_filled ? AsConst(m_work) : m_received; }
    // The work picture, to be changed in place: it holds Source()'s pixels.
    FrameView Work();
    // The work picture, to be written whole from Source() (nothing is copied into it first).
    FrameView WorkToReplace() {
        m_filled = true;
        return m_work;
    }

    bool IsOn(EffectId id) const { return m_switches.IsOn(id); }
    const TrackerResult& Tracker() const { return m_tracker; }
    FilterStepStates& States() { return m_states; }

private:
    ConstFrameView m_received;
    FrameView m_work;
    bool m_filled;
    const CEffectSwitches& m_switches;
    const TrackerResult& m_tracker;
    FilterStepStates& m_states;
};

// The filter steps of the rows.
void NoiseFilterStep(CFilterStepFrame& frame);
// Edge detection, solarize and inverse, each where its switch is on, as one pass where the layout
// allows (tone_filters.h): the three rows share it.
void ToneFiltersStep(CFilterStepFrame& frame);
void TrackerRectanglesStep(CFilterStepFrame& frame);
void FaceLocationStep(CFilterStepFrame& frame);

}  // namespace zorvik
