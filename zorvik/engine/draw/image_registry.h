// The pictures scripts keep between frames: loaded picture files by name (each a
// CBitMapContainer) and snapshots of the live frame by handle. One per engine, engine thread only.
// Every operation throws CAppException with the text the script sees (CGLE where a system error
// code is reported instead).
#pragma once

#include <QImage>
#include <QSize>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/tick_count.h"
#include "zorvik/engine/draw/bitmap_container.h"
#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/draw_occurrences.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/item_layers.h"
#include "zorvik/engine/draw/picture_pool.h"

namespace zorvik {

class CImageRegistry {
public:
    using TickSource = std::function<uint32_t()>;
    explicit CImageRegistry(TickSource tick = TickCount) : m_tick(std::move(tick)) {}
    // The clock of animated pictures: the system tick count, unless the frames come on another
    // clock (zorvik-render runs a video faster than real time). Set it before scripts run.
    void SetTickSource(TickSource tick) { m_tick = std::move(tick); }

    // Loads `name` on first use, limited to max(320, frame width) x max(240, frame height) of
    // `format` (320 x 240 without one), and makes `item` a user with its clock starting now.
    void loadImage(const std::string& name, const void* item, const FrameFormat* format);
    // Removes `item` as a user; the picture goes with its last user.
    void unloadImage(const std::string& name, const void* item);
    // The size of the first frame.
    QSize getImgSize(const std::string& name) const;
    // Copies (x, y, w, h), script coordinates, of the frame (or the zoomed frame when `zoomed` is
    // nonzero), enlarged by (sx, sy), into a new snapshot; returns its handle (0, 1, 2, ...).
    uint32_t createSnapAnimItem(FrameCanvas& canvas, float x, float y, float w, float h, float sx,
                                float sy, uint8_t zoomed);
    void releaseSnapAnimItem(uint32_t handle);

    void drawImgAnimItem(FrameCanvas& canvas, const std::string& name, const DrawOptions& options,
                         uint8_t sharedClock, QTransform& matrix, const void* item);
    void drawSnapAnimItem(FrameCanvas& canvas, uint32_t handle, const DrawOptions& options,
                          QTransform& matrix);

    // Tearing down the script world: every picture and every snapshot goes; handles keep counting.
    void Clear();

    const CBitMapContainer* FindImage(const std::string& name) const;
    const CItemLayers& Layers() const { return m_layers; }
    const QImage* FindSnapshot(uint32_t handle) const;

private:
    TickSource m_tick;
    std::map<std::string, std::unique_ptr<CBitMapContainer>> m_images;
    std::map<uint32_t, QImage> m_snapshots;
    CPicturePool m_snapshotPictures;  // the pictures of released snapshots, for the next ones
    ImageScaleScratch m_snapshotScratch;
    CItemLayers m_layers;  // what the items keep between frames
    CDrawOccurrences m_occurrences;
    uint32_t m_nextSnapshot = 0;
};

}  // namespace zorvik
