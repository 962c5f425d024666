// CFaceTracker: finds the user's head as the upper part of the region where the picture differs
// from a slowly refreshed reference of the background, smooths it over the last ten seconds, and
// derives from it the zoom target and the displayed zoom, which glides to the target in three
// seconds. One per frame processor, run on the unfiltered picture of every tracked frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/byte_buffer.h"
#include "common/ref_object.h"
#include "frame/frame_view.h"
#include "zorvik/pipeline/tracker/edge_history.h"
#include "zorvik/pipeline/tracker/motion_map.h"
#include "zorvik/pipeline/tracker/tick_source.h"
#include "zorvik/pipeline/tracker/tracker_rects.h"

namespace zorvik {

// What one tracked frame yields.
struct TrackerResult {
    ConstFrameView map;  // the difference map (valid until the next frame)
    RectU fast;          // this frame's measurement (black)
    RectU slow;          // the smoothed face (blue)
    RectU zoomTarget;    // green
    RectD zoom;          // the displayed zoom (red)
};

class CFaceTracker {
public:
    explicit CFaceTracker(std::shared_ptr<ITickSource> ticks);

    // The five steps below, in order.
    TrackerResult Track(ConstFrameView picture, uint32_t zoomLevel);

    // Difference between the smoothed brightness map and the better of the two references.
    ConstFrameView UpdateMotionMap(ConstFrameView picture);
    RectU FindFaceRect(const FrameFormat& frame, ConstFrameView map);
    // May move fast.bottom down to the recent bottom when the head touches a side of the frame.
    RectU SlowFaceRect(const FrameFormat& frame, RectU& fast);
    RectU ZoomTarget(const FrameFormat& frame, const RectU& slow, uint32_t zoomLevel);
    RectD SmoothZoom(const FrameFormat& frame, const RectU& target);

    // The smoothed map and the references (null before the first frame).
    ConstFrameView CurrentMap() const;
    ConstFrameView ReferenceMap() const;
    ConstFrameView PreviousReferenceMap() const;

private:
    enum Edge { kLeft, kTop, kRight, kBottom };
    RectU HistoryRect(const FrameFormat& frame) const;
    uint32_t Now() const { return m_ticks->NowMs(); }
    // A copy of the map, in `spare` when that buffer is of the size and held only here.
    static CRefPtr<CByteBuffer> CopyOf(const uint8_t* map, uint32_t length,
                                       CRefPtr<CByteBuffer> spare);
    static CRefPtr<CByteBuffer> CopyOf(const CRefPtr<CByteBuffer>& map, CRefPtr<CByteBuffer> spare);

    std::shared_ptr<ITickSource> m_ticks;

    CRefPtr<CByteBuffer> m_current;  // M0
    FrameFormat m_currentFormat{};
    CRefPtr<CByteBuffer> m_previousReference;  // R1 (may be the same buffer as R2)
    CRefPtr<CByteBuffer> m_reference;          // R2
    FrameFormat m_referenceFormat{};
    uint32_t m_lastRefreshMs = 0;

    RectU m_zoomTarget;  // Z
    uint32_t m_previousZoomLevel = 0;
    RectD m_displayStart;  // D
    RectU m_lastTarget;    // T
    uint32_t m_lastTargetMs = 0;

    uint32_t m_lastDisturbedMs = 0;
    uint32_t m_disturbedSinceMs = 0;  // 0: no disturbed period
    std::array<CEdgeHistory, 4> m_edges;

    // Per-frame maps, kept for their capacity.
    std::vector<uint8_t> m_brightness;
    std::vector<uint8_t> m_diffReference;
    std::vector<uint8_t> m_diffPrevious;
    std::vector<double> m_rowDeviations;  // MapSpread's
    BrightnessScratch m_scratch;
};

}  // namespace zorvik
