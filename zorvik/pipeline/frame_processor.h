// CFrameProcessor: the per-frame pipeline of one device reader. Every received frame passes through
// ProcessFrame before it goes back to the driver: format lookup, the hold of marked frames, the
// face tracker, the filter steps of the effects (effects.h: the picture filters, the face
// rectangles), the hand-off to the engine or the zoom crop, the debug thumbnails and the mark.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/byte_buffer.h"
#include "common/ref_object.h"
#include "frame/frame_format.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/pipeline/filter_step.h"
#include "zorvik/pipeline/filter_switches.h"
#include "zorvik/pipeline/filters/zoom_crop.h"
#include "zorvik/pipeline/frame_engine.h"
#include "zorvik/pipeline/tracker/face_tracker.h"
#include "zorvik/pipeline/tracker/tick_source.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

// The driver's frame status that asks the program to answer with its held frame.
inline constexpr uint32_t kFrameStatusHoldFrame = 0xC0000120;

class CFrameProcessor {
public:
    // `engine` draws the animations while it is active (NoFrameEngine() for none; it must outlive
    // the processor). `ticks` is the face tracker's clock; null means the system clock.
    CFrameProcessor(CRefPtr<FilterSwitches> switches, IFrameEngine& engine,
                    std::shared_ptr<ITickSource> ticks = nullptr);
    ~CFrameProcessor();
    CFrameProcessor(const CFrameProcessor&) = delete;
    CFrameProcessor& operator=(const CFrameProcessor&) = delete;

    // Processes the receive payload `in` (`length` bytes, which selects the frame format) into the
    // return payload `out`, which receives exactly `length` bytes. `in` may be changed; `out` may
    // be `in` itself (the frame is processed where it lies).
    // `frameStatus` is word 5 of the driver's reply header; `readerId` is passed on to the engine.
    // Throws CBadParam "Bad Image mode" before writing anything when the length is not a usable
    // format.
    void ProcessFrame(uint32_t frameStatus, uint8_t* out, uint8_t* in, uint32_t length,
                      uint32_t readerId);

    // The TrackingInfo of the last frame that went through the filters.
    const TrackingInfo& LastTrackingInfo() const { return m_trackingInfo; }
    // The tracker's results for the last tracked frame.
    const TrackerResult& LastTrackerResult() const { return m_trackerResult; }
    const CFaceTracker& FaceTracker() const { return m_tracker; }

private:
    struct Switches {
        CEffectSwitches effects;
        bool engineActive;
        uint32_t zoomLevel;
    };
    Switches ReadSwitches() const;
    bool AnswerWithHeldFrame(uint32_t frameStatus, uint8_t* out, const uint8_t* in,
                             const FrameFormat& format);
    void HoldCopyOf(const uint8_t* frame, uint32_t length);
    // Runs the filter step of every row that is on, in the rows' order, from `in` into `work`.
    void RunFilterSteps(const FrameFormat& format, const uint8_t* in, uint8_t* work,
                        const Switches& switches);
    void BuildTrackingInfo(const FrameFormat& format, bool tracking);

    CRefPtr<FilterSwitches> m_switches;
    IFrameEngine& m_engine;
    CRefPtr<CByteBuffer> m_heldFrame;
    bool m_hold = false;
    CFaceTracker m_tracker;
    TrackerResult m_trackerResult;
    FilterStepStates m_stepStates;
    ZoomCropState m_zoomState;
    CRefPtr<CByteBuffer> m_zoomSource;  // the filtered picture the zoom reads, kept per format
    std::vector<uint8_t> m_thumbnail;
    TrackingInfo m_trackingInfo;
};

}  // namespace zorvik
