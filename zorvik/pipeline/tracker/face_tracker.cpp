/*
 * Turns each picture into a face rectangle and a gliding zoom rectangle. A smoothed brightness map
 * is compared with two older reference maps, and the cells that differ give this frame's face
 * measurement. That measurement enters the edge histories, whose averages give the steady face,
 * the zoom target and finally the displayed zoom. Frames with too much change are not measured;
 * they fall back on the histories and, if the disturbance lasts, make the next frame restart the
 * maps. All steps share state and the clock, so they must run once per frame in the order Track
 * uses.
 */
#include "zorvik/pipeline/tracker/face_tracker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zorvik {

namespace {
constexpr uint32_t kResetAfterDisturbedMs = 3000;  // a disturbed period this long restarts the maps
constexpr uint32_t kQuietAfterDisturbedMs = 1000;  // no measurement this soon after a disturbance
constexpr uint32_t kReferenceRefreshMs = 50000;
constexpr double kReferenceChangeSpread = 150.0;
constexpr uint32_t kZoomGlideMs = 3000;
constexpr uint8_t kActive = 4;  // cells that changed a little
constexpr uint8_t kMoving = 8;  // cells that belong to the region

// Negative values become 0 first, because converting a negative double to an unsigned type is
// undefined.
uint32_t Trunc(double value) {
    return value <= 0 ? 0 : static_cast<uint32_t>(value);
}

bool Within(uint32_t value, uint32_t low, uint32_t high) {
    return value >= low && value <= high;
}
bool Within(double value, double low, double high) {
    return value >= low && value <= high;
}

RectU WholeFrame(const FrameFormat& frame) {
    return RectU{0, 0, frame.width, frame.height};
}

void AbsoluteDifference(std::vector<uint8_t>& out, const uint8_t* a, const uint8_t* b,
                        uint32_t count) {
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(std::abs(a[i] - b[i]));
    }
}
}  // namespace

CFaceTracker::CFaceTracker(std::shared_ptr<ITickSource> ticks) : m_ticks(std::move(ticks)) {
    if (!m_ticks) {
        m_ticks = MakeSystemTickSource();
    }
}

// The caller has to move its handle into `spare`. A handle kept elsewhere raises the use count,
// and a new buffer is made instead of overwriting a map still in use.
CRefPtr<CByteBuffer> CFaceTracker::CopyOf(const uint8_t* map, uint32_t length,
                                          CRefPtr<CByteBuffer> spare) {
    if (spare && spare->UseCount() == 1 && spare->Capacity() == length) {
        std::memcpy(spare->Data(), map, length);
        spare->SetLength(length);
        return spare;
    }
    return MakeRef<CByteBuffer>(map, length);
}

CRefPtr<CByteBuffer> CFaceTracker::CopyOf(const CRefPtr<CByteBuffer>& map,
                                          CRefPtr<CByteBuffer> spare) {
    return CopyOf(map->Data(), map->Length(), std::move(spare));
}

TrackerResult CFaceTracker::Track(ConstFrameView picture, uint32_t zoomLevel) {
    TrackerResult result;
    result.map = UpdateMotionMap(picture);
    result.fast = FindFaceRect(picture.format, result.map);
    // This step also corrects result.fast in place, so the rectangle returned as fast may differ
    // from what FindFaceRect measured.
    result.slow = SlowFaceRect(picture.format, result.fast);
    result.zoomTarget = ZoomTarget(picture.format, result.slow, zoomLevel);
    result.zoom = SmoothZoom(picture.format, result.zoomTarget);
    return result;
}

ConstFrameView CFaceTracker::UpdateMotionMap(ConstFrameView picture) {
    const uint32_t now = Now();
    bool reset = false;
    // FindFaceRect sets this start time, so a restart happens at the beginning of a later frame,
    // before any map is touched.
    if (m_disturbedSinceMs != 0 && now - m_disturbedSinceMs > kResetAfterDisturbedMs) {
        m_disturbedSinceMs = 0;
        reset = true;
    }

    BuildBrightnessMap(picture, m_brightness, m_scratch);
    const FrameFormat mapFormat = BrightnessMapFormat(picture.format);
    if (m_current && m_currentFormat.length == mapFormat.length && !reset) {
        uint8_t* current = m_current->Data();
        for (uint32_t i = 0; i < mapFormat.length; ++i) {
            // Each frame moves the map 80/256 of the way to the new brightness, which damps noise:
            // 100 with a new value of 200 becomes 131.
            current[i] = static_cast<uint8_t>((current[i] * 176 + m_brightness[i] * 80) >> 8);
        }
    } else {
        // A restart keeps the buffers of the maps while their size stays.
        m_current = CopyOf(m_brightness.data(), mapFormat.length, std::move(m_current));
        m_currentFormat = mapFormat;
    }

    if (!m_reference || m_referenceFormat.length != m_currentFormat.length || reset) {
        // Both references may share one buffer. Dropping this handle first lets CopyOf find the
        // buffer unshared and reuse it.
        m_previousReference = nullptr;
        m_reference = CopyOf(m_current, std::move(m_reference));
        m_previousReference = m_reference;
        m_referenceFormat = m_currentFormat;
    }

    const uint32_t cells = m_currentFormat.length;
    AbsoluteDifference(m_diffReference, m_reference->Data(), m_current->Data(), cells);
    AbsoluteDifference(m_diffPrevious, m_previousReference->Data(), m_current->Data(), cells);
    const double spreadReference = MapSpread(m_diffReference.data(), m_currentFormat.width,
                                             m_currentFormat.height, m_rowDeviations);
    const double spreadPrevious = MapSpread(m_diffPrevious.data(), m_currentFormat.width,
                                            m_currentFormat.height, m_rowDeviations);

    // The differences are already computed, so a refresh affects the next frame and not this one.
    // The current reference moves back to become the previous one.
    if (spreadReference > kReferenceChangeSpread || now - m_lastRefreshMs > kReferenceRefreshMs) {
        m_lastRefreshMs = now;
        // The retired reference's buffer takes the copy, unless it is still shared.
        CRefPtr<CByteBuffer> retired = std::move(m_previousReference);
        m_previousReference = m_reference;
        m_reference = CopyOf(m_current, std::move(retired));
    }

    // The reference that shows the stronger change wins. A person who has been copied into one of
    // them by sitting still can still stand out against the other.
    const std::vector<uint8_t>& result =
        spreadReference > spreadPrevious ? m_diffReference : m_diffPrevious;
    return ConstFrameView{result.data(), m_currentFormat};
}

RectU CFaceTracker::FindFaceRect(const FrameFormat& frame, ConstFrameView map) {
    const uint32_t now = Now();
    const uint32_t cols = map.Width(), rows = map.Height();
    auto at = [&](uint32_t c, uint32_t r) { return map.data[static_cast<size_t>(r) * cols + c]; };

    // firstRow equal to rows means that no moving cell has been found.
    uint32_t active = 0, firstRow = rows, lastRow = rows;
    for (uint32_t r = 0; r < rows; ++r) {
        bool moving = false;
        for (uint32_t c = 0; c < cols; ++c) {
            active += at(c, r) >= kActive;
            moving = moving || at(c, r) >= kMoving;
        }
        if (moving) {
            firstRow = firstRow == rows ? r : firstRow;
            lastRow = r;
        }
    }

    // Change in more than 40 percent of the cells, such as 481 of 1200, is treated as a
    // disturbance of the whole picture rather than as a head.
    if (active > 0.4 * map.Length() || IsDisturbedMap(map)) {
        m_lastDisturbedMs = now;
        if (m_disturbedSinceMs == 0) {
            m_disturbedSinceMs = now;
        }
        return HistoryRect(frame);
    }
    // Returning here leaves m_disturbedSinceMs set, so disturbances less than a second apart count
    // as one period towards the restart.
    if (now - m_lastDisturbedMs < kQuietAfterDisturbedMs) {
        return HistoryRect(frame);
    }
    m_disturbedSinceMs = 0;
    if (firstRow == rows) {
        return HistoryRect(frame);
    }

    // Columns are searched only in the upper part of the region, so that wider parts below the
    // head do not widen it. With 30 rows and firstRow 10 the search ends before row 19. If only
    // one row moves, it finds nothing and the history answers.
    const uint32_t bottomRow = std::min(lastRow, Trunc(firstRow + 0.45 * (rows - firstRow)));
    uint32_t firstCol = cols, lastCol = 0;
    for (uint32_t c = 0; c < cols; ++c) {
        for (uint32_t r = 0; r < bottomRow; ++r) {
            if (at(c, r) >= kMoving) {
                firstCol = std::min(firstCol, c);
                lastCol = c + 1;
                break;
            }
        }
    }
    // Testing for no column first matters, since the unsigned subtraction would wrap. Regions
    // under three cells wide are too narrow to be taken as a face.
    if (firstCol == cols || lastCol - firstCol < 3) {
        return HistoryRect(frame);
    }
    // The height is derived from the width: ten columns starting at row 5 reach down to row 17.
    const uint32_t faceBottom = std::min(rows, Trunc(firstRow + 1.2 * (lastCol - firstCol)));
    // One factor serves both directions, so map cells must cover square blocks of the frame.
    const uint32_t scale = frame.width / cols;
    return RectU{firstCol * scale, firstRow * scale, lastCol * scale, faceBottom * scale};
}

// The four edges are averaged independently, so left can end up beyond right; sorting the pairs
// keeps the rectangle valid. A right or bottom edge of 0 means there was nothing to average, and
// the frame's own edges stand in.
RectU CFaceTracker::HistoryRect(const FrameFormat& frame) const {
    const uint32_t l = RobustEdge(m_edges[kLeft], frame.width);
    const uint32_t t = RobustEdge(m_edges[kTop], frame.height);
    const uint32_t r = RobustEdge(m_edges[kRight], frame.width);
    const uint32_t b = RobustEdge(m_edges[kBottom], frame.height);
    RectU rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    if (rect.right == 0 || rect.bottom == 0) {
        rect.right = frame.width;
        rect.bottom = frame.height;
    }
    return rect;
}

RectU CFaceTracker::SlowFaceRect(const FrameFormat& frame, RectU& fast) {
    // At a side of the frame the head is cut off, and a bottom derived from its visible width
    // would be too high. In a 640 wide frame this starts at a left edge below 19.2.
    if (fast.left < 0.03 * frame.width || fast.right > 0.97 * frame.width) {
        const uint32_t bottom = RobustEdge(m_edges[kBottom], frame.height);
        if (bottom != 0) {
            fast.bottom = bottom;
        }
    }
    const uint32_t now = Now();
    // History rectangles returned by FindFaceRect are added too, which keeps the histories from
    // running empty while nothing is measured.
    m_edges[kLeft].Add(now, fast.left);
    m_edges[kTop].Add(now, fast.top);
    m_edges[kRight].Add(now, fast.right);
    m_edges[kBottom].Add(now, fast.bottom);
    return HistoryRect(frame);
}

RectU CFaceTracker::ZoomTarget(const FrameFormat& frame, const RectU& slow, uint32_t zoomLevel) {
    const uint32_t W = frame.width, H = frame.height;
    // Catches a target that is unset or that exceeds the frame after a change to a smaller format.
    if (!Within(m_zoomTarget.right, 1, W) || !Within(m_zoomTarget.bottom, 1, H)) {
        m_zoomTarget = WholeFrame(frame);
    }
    const uint32_t level = zoomLevel % 3;
    const bool changed = level != m_previousZoomLevel;
    m_previousZoomLevel = level;
    static constexpr double kFactors[3] = {1.5, 1.35, 1.2};
    const double f = kFactors[level];

    uint32_t wz = Trunc((slow.right - slow.left) * f);
    uint32_t hz = Trunc((slow.bottom - slow.top) * f);
    const double aspect = static_cast<double>(W) / H;
    // The shorter side grows to match the frame's aspect: a 200 by 240 face at factor 1.5 gives
    // 300 by 360, which becomes 480 by 360 in a 640 by 480 frame.
    if (wz < hz * aspect) {
        wz = Trunc(hz * aspect);
    } else {
        hz = Trunc(wz / aspect);
    }
    // At least half the frame stays visible, which limits the zoom to two times. The upper bound
    // also keeps W - hw and H - hh below from wrapping.
    wz = std::max(std::min(wz, W), Trunc(W * 0.5));
    hz = std::max(std::min(hz, H), Trunc(H * 0.5));

    const RectU& z = m_zoomTarget;
    // The target holds still until the wanted width drops below 90 percent of its own, so small
    // changes in face size do not move the zoom: a target 500 wide stays until less than 450 is
    // wanted.
    const bool shrink = (z.right - z.left > W * 0.5) && (0.9 * (z.right - z.left) > wz);
    const bool outside =
        slow.left < z.left || slow.top < z.top || slow.right > z.right || slow.bottom > z.bottom;
    if (!changed && !shrink && !outside) {
        return m_zoomTarget;
    }
    uint32_t cx = (slow.left + slow.right) >> 1;
    // The centre moves down a little with the margin: a face 240 high at factor 1.5 shifts it by
    // 30.
    uint32_t cy =
        ((slow.top + slow.bottom) >> 1) + Trunc(0.25 * (slow.bottom - slow.top) * (f - 1));
    const uint32_t hw = wz >> 1, hh = hz >> 1;
    // Near a border the rectangle is pushed back inside and keeps its size.
    cx = std::min(std::max(cx, hw), W - hw);
    cy = std::min(std::max(cy, hh), H - hh);
    m_zoomTarget = RectU{cx - hw, cy - hh, cx + hw, cy + hh};
    return m_zoomTarget;
}

RectD CFaceTracker::SmoothZoom(const FrameFormat& frame, const RectU& target) {
    const uint32_t W = frame.width, H = frame.height;
    if (!Within(m_displayStart.right, 1.0, double{W * 1.0}) ||
        !Within(m_displayStart.bottom, 1.0, double{H * 1.0})) {
        m_displayStart = RectD{0, 0, static_cast<double>(W), static_cast<double>(H)};
    }
    if (!Within(m_lastTarget.right, 1, W) || !Within(m_lastTarget.bottom, 1, H)) {
        m_lastTarget = WholeFrame(frame);
    }
    const uint32_t now = Now();
    // k runs from 0 to 1 over the glide: 1500 ms after the last change the zoom is halfway, and
    // after 3000 ms it rests on the target.
    const double k = std::min(now - m_lastTargetMs, kZoomGlideMs) / double{kZoomGlideMs};
    const RectU& t = m_lastTarget;
    const RectD& d = m_displayStart;
    const RectD result{t.left * k + d.left * (1 - k), t.top * k + d.top * (1 - k),
                       t.right * k + d.right * (1 - k), t.bottom * k + d.bottom * (1 - k)};
    // A new target takes effect from the next frame. This frame still shows the old glide, and the
    // new one starts where it stands, so the picture does not jump.
    if (!(target == m_lastTarget)) {
        m_lastTarget = target;
        // The next glide starts here. The blend of two rectangles that share the frame's right
        // or bottom edge can land a rounding step past it, which the check above would take for
        // an unset start and restart the glide from the whole frame: keep the start inside.
        m_displayStart = RectD{result.left, result.top, std::min(result.right, double{W * 1.0}),
                               std::min(result.bottom, double{H * 1.0})};
        m_lastTargetMs = now;
    }
    return result;
}

ConstFrameView CFaceTracker::CurrentMap() const {
    return ConstFrameView{m_current ? m_current->Data() : nullptr, m_currentFormat};
}

ConstFrameView CFaceTracker::ReferenceMap() const {
    return ConstFrameView{m_reference ? m_reference->Data() : nullptr, m_referenceFormat};
}

// One format serves both references, because a change of map size replaces them together.
ConstFrameView CFaceTracker::PreviousReferenceMap() const {
    return ConstFrameView{m_previousReference ? m_previousReference->Data() : nullptr,
                          m_referenceFormat};
}

}  // namespace zorvik
