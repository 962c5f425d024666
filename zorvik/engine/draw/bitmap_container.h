// The pictures that scripts load: every frame of a (possibly animated) picture file, scaled down
// once to the frame size, with the animation's timing and the items that use it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorvik {

// A copy of `picture` that fits (maxWidth, maxHeight): shrunk by f = max(w / maxWidth,
// h / maxHeight) with the high-quality bicubic filter, unless f <= 1.01 (then the size is kept).
// The new size is (w / f + 0.99, h / f + 0.99), truncated, and the picture is drawn into (0, 0,
// w / f, h / f) of it: the uncovered part of its last column and row stays empty. A side is never
// below one pixel (nor drawn over less). Format_ARGB32_Premultiplied. Throws CAppException
// "BitmapRescale failed." when the picture cannot be made.
QImage BitmapRescale(const QImage& picture, int maxWidth, int maxHeight);

// The memory one loaded picture may take for its frames as they are kept (see CBitMapContainer);
// loading a picture that needs more fails.
inline constexpr size_t kPictureMemoryLimit = size_t{64} << 20;

// The frames of an animated picture are kept packed: each frame's pixels compressed (zlib), as
// indices into a palette of its colours when it has at most 256 of them (as every GIF frame
// does), else as 32-bit pixels. The frames being drawn are unpacked and kept (the last
// kUnpackedFrames used). A single-frame picture is kept as it is.
class CBitMapContainer {
public:
    static constexpr size_t kUnpackedFrames = 2;

    // Reads every frame of the file `name` (a UTF-8 path), colour-managed to sRGB, each through
    // BitmapRescale, and the frame delays. A file that cannot be read throws CGLE
    // "CBitMapContainer::LoadBitMap Failed LoadBitMap()." with the error code (ENOENT, EACCES, or
    // EINVAL for content that is no picture), and so does a picture whose frames would take more
    // than `memoryLimit` bytes as kept (ENOMEM; reading stops there). `now` is the tick count of
    // the timing's start.
    void LoadBitMap(const std::string& name, int maxWidth, int maxHeight, uint32_t now,
                    size_t memoryLimit = kPictureMemoryLimit);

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
    // The picture stays valid until the next GetBitmap.
    const QImage& GetBitmap(const void* item, bool sharedClock, uint32_t now);

    const std::string& Name() const { return m_name; }
    size_t FrameTotal() const { return m_frameTotal; }
    // The size of the first frame (every frame has the picture's size).
    QSize Size() const { return m_size; }
    // A copy of frame i, unpacked.
    QImage Frame(size_t i) const;
    // The bytes the frames take as they are kept.
    size_t StoredBytes() const { return m_storedBytes; }
    bool Untimed() const { return m_untimed; }
    const std::vector<uint32_t>& FrameEnds() const { return m_frameEnds; }

private:
    struct ClientRecord {
        uint32_t startTime = 0;
        size_t nextFrame = 0;
    };
    struct PackedFrame {
        QSize size;
        std::vector<QRgb> palette;  // empty: the pixels are 32-bit values
        QByteArray pixels;          // compressed
    };
    struct UnpackedFrame {
        size_t index = SIZE_MAX;
        uint64_t lastUse = 0;
        QImage image;
    };

    void AddFrame(QImage frame, size_t memoryLimit);
    void Pack(const QImage& frame, size_t memoryLimit);
    static QImage Unpack(const PackedFrame& frame);
    const QImage& Unpacked(size_t index);

    std::string m_name;
    std::map<const void*, ClientRecord> m_clients;
    size_t m_frameTotal = 0;
    QSize m_size;
    QImage m_single;  // the first frame as read; kept as the picture while it is the only one
    std::vector<PackedFrame> m_packed;
    size_t m_storedBytes = 0;
    std::array<UnpackedFrame, kUnpackedFrames> m_unpacked;
    uint64_t m_uses = 0;
    uint32_t m_loadTime = 0;
    bool m_untimed = false;
    std::vector<uint32_t> m_frameEnds;  // cumulative end of each frame, ms (timed pictures)
};

}  // namespace zorvik
