// The pictures that scripts load: every frame of a (possibly animated) picture file, scaled down
// once to the frame size, with the animation's timing and the items that use it.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Milliseconds of a steady clock, as a wrapping 32-bit tick count.
uint32_t TickCount();

// A copy of `picture` that fits (maxWidth, maxHeight): shrunk by f = max(w / maxWidth,
// h / maxHeight) with the high-quality bicubic filter, unless f <= 1.01 (then the size is kept).
// The new size is (w / f + 0.99, h / f + 0.99), truncated, and the picture is drawn into (0, 0,
// w / f, h / f) of it: the uncovered part of its last column and row stays empty. A side is never
// below one pixel (nor drawn over less). Format_ARGB32_Premultiplied. Throws CAppException
// "BitmapRescale failed." when the picture cannot be made.
QImage BitmapRescale(const QImage& picture, int maxWidth, int maxHeight);

class CBitMapContainer {
public:
    // Reads every frame of the file `name` (a UTF-8 path), colour-managed to sRGB, each through
    // BitmapRescale, and the frame delays. A file that cannot be read throws CGLE
    // "CBitMapContainer::LoadBitMap Failed LoadBitMap()." with the error code (ENOENT, EACCES, or
    // EINVAL for content that is no picture). `now` is the tick count of the timing's start.
    void LoadBitMap(const std::string& name, int maxWidth, int maxHeight, uint32_t now);

    // Records `item` (compared by identity) as a user, its animation starting at `now`; an item
    // that is already a user restarts its clock.
    void SetClient(const void* item, uint32_t now);
    // Throws CAppException "Trying to release a non exisiting client." for an item that is no user.
    void ReleaseClient(const void* item);
    bool HasClients() const { return !m_clients.empty(); }

    // The frame to draw now for `item`: the only frame; for an untimed picture the item's next
    // frame (advancing it); else the frame at (now - start) modulo the animation's length, start
    // being the load time when `sharedClock` is set, else the item's own start. Throws
    // CAppException "Querying the bitmap for a non exisiting client." for an item that is no user.
    const QImage& GetBitmap(const void* item, bool sharedClock, uint32_t now);

    const std::string& Name() const { return m_name; }
    size_t FrameTotal() const { return m_frames.size(); }
    const QImage& Frame(size_t i) const { return m_frames.at(i); }
    bool Untimed() const { return m_untimed; }
    const std::vector<uint32_t>& FrameEnds() const { return m_frameEnds; }

private:
    struct ClientRecord {
        uint32_t startTime = 0;
        size_t nextFrame = 0;
    };

    std::string m_name;
    std::map<const void*, ClientRecord> m_clients;
    std::vector<QImage> m_frames;
    uint32_t m_loadTime = 0;
    bool m_untimed = false;
    std::vector<uint32_t> m_frameEnds;  // cumulative end of each frame, ms (timed pictures)
};
