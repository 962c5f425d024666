/*
 * Turns a picture file into scaled frames held in memory and picks the one due at a given tick.
 * Loading sends each frame through colour conversion, rescaling and AddFrame, which keeps a lone
 * picture as it is and packs the frames once a second one arrives. Whether m_packed is empty is
 * what later tells the two kinds apart. Drawing goes through GetBitmap, which needs the item
 * registered with SetClient first, works out an index from the clock or the item's own counter,
 * and fetches the pixels through a small cache of unpacked frames.
 */
#include "zorvik/engine/draw/bitmap_container.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "common/exceptions.h"
#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/gif_delays.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
// Shorter delays are raised to this, which also keeps the animation's length above zero for the
// modulo in GetBitmap.
constexpr uint32_t kShortestFrameMs = 50;
constexpr int kMostFrames = 4096;     // a reader that never stops delivering frames is cut off here
constexpr int kCompressionLevel = 1;  // zlib's fastest: loading stays quick, frames still shrink

// The frame's pixels as indices into `palette` when it has at most 256 colours.
bool Palettize(const QImage& frame, std::vector<QRgb>& palette, QByteArray& indices) {
    constexpr size_t kSlots = 1024;  // a hash table at most a quarter full
    std::array<QRgb, kSlots> colours{};
    // Signed, so that -1 can mark a free slot beside the palette indices 0 to 255.
    std::array<int16_t, kSlots> slotIndex;
    slotIndex.fill(-1);
    const int width = frame.width(), height = frame.height();
    indices.resize(static_cast<qsizetype>(width) * height);
    auto* out = reinterpret_cast<uint8_t*>(indices.data());
    QRgb last = 0;
    int lastIndex = -1;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb colour = in[x];
            // Runs of one colour skip the lookup. The lastIndex test covers the first pixel, whose
            // colour may equal the initial 0 without being in the palette yet.
            if (colour != last || lastIndex < 0) {
                size_t slot = (colour * 2654435761u) >> 22;  // 10 bits
                // Linear probing; it ends because at most 256 of the 1024 slots are ever taken.
                while (slotIndex[slot] >= 0 && colours[slot] != colour) {
                    slot = (slot + 1) % kSlots;
                }
                if (slotIndex[slot] < 0) {
                    if (palette.size() == 256) {
                        // The 257th colour ends the attempt. The palette must be left empty, since
                        // Unpack takes an empty palette to mean 32-bit pixels.
                        palette.clear();
                        return false;
                    }
                    slotIndex[slot] = static_cast<int16_t>(palette.size());
                    colours[slot] = colour;
                    palette.push_back(colour);
                }
                last = colour;
                lastIndex = slotIndex[slot];
            }
            *out++ = static_cast<uint8_t>(lastIndex);
        }
    }
    return true;
}

// Why a file could not be read as a picture, as an errno value.
uint32_t ReadFailureCode(const QString& path) {
    if (!QFile::exists(path)) {
        return ENOENT;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return EACCES;
    }
    return EINVAL;
}

QImage ColourManaged(QImage image) {
    const QColorSpace space = image.colorSpace();
    // A picture without a valid colour space is passed on with its values unchanged.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    return image;
}
}  // namespace

QImage BitmapRescale(const QImage& picture, int maxWidth, int maxHeight) {
    const int w = picture.width(), h = picture.height();
    // The tighter side decides: 100 x 30 into 64 x 64 gives f = 1.5625, a drawn size of 64 x 19.2
    // and a new size of 64 x 20. A picture smaller than the limits gets f below 1 and so keeps its
    // size.
    double f = std::max(static_cast<double>(w) / maxWidth, static_cast<double>(h) / maxHeight);
    if (f <= 1.01) {
        f = 1.0;
    }
    // A side never shrinks below one pixel, and is drawn over at least that pixel: a long thin
    // picture stays a visible line.
    const double drawnWidth = std::max(w / f, 1.0), drawnHeight = std::max(h / f, 1.0);
    const int newWidth = static_cast<int>(drawnWidth + 0.99);
    const int newHeight = static_cast<int>(drawnHeight + 0.99);
    QImage result;
    if (f == 1.0) {
        result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        // Drawn into (0, 0, w / f, h / f): the part of the last column or row that the picture
        // does not reach stays empty.
        result = ResizeBicubic(picture, QRectF(0, 0, w, h), QSize(newWidth, newHeight),
                               QSizeF(drawnWidth, drawnHeight));
    }
    if (result.isNull()) {
        throw CAppException(kBitmapRescaleFailed);
    }
    return result;
}

void CBitMapContainer::LoadBitMap(const std::string& name, int maxWidth, int maxHeight,
                                  uint32_t now, size_t memoryLimit) {
    m_name = name;
    const QString path = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    QImageReader reader(path);
    reader.setAutoTransform(false);  // scripts keep their own picture orientations
    std::vector<int> delays;
    QImage frame;
    while (reader.read(&frame)) {
        if (frame.width() == 0 || frame.height() == 0) {
            break;
        }
        AddFrame(BitmapRescale(ColourManaged(frame), maxWidth, maxHeight), memoryLimit);
        // One entry per added frame, so delays and m_frameTotal stay in step. Negative answers
        // from the reader count as 0.
        delays.push_back(std::max(0, reader.nextImageDelay()));
        const int count = static_cast<int>(m_frameTotal);
        // imageCount() is 0 when the format cannot tell the number, and then only a failed read or
        // kMostFrames ends the loop.
        if ((reader.imageCount() > 0 && count >= reader.imageCount()) || count >= kMostFrames) {
            break;
        }
    }
    if (m_frameTotal == 0) {
        throw CGLE(kLoadBitmapFailed, ReadFailureCode(path));
    }
    // A single picture needs no timing: GetBitmap returns it before it looks at m_untimed or
    // m_frameEnds.
    if (m_frameTotal == 1) {
        return;
    }
    {  // a GIF's own delays, where the file is one
        QFile file(path);
        const auto stated =
            file.open(QIODevice::ReadOnly) ? ReadGifFrameDelays(file.readAll()) : std::nullopt;
        // The file's list is used only if it covers every frame read; otherwise the reader's
        // delays all stay. GIF states hundredths of a second, so 7 becomes 70 ms.
        if (stated && stated->size() >= delays.size()) {
            for (size_t i = 0; i < delays.size(); ++i) {
                delays[i] = (*stated)[i] * 10;
            }
        }
    }
    // The first frame's delay is not considered: delays of 100, 0, 0 still make the picture
    // untimed, and each item then steps one frame per GetBitmap.
    m_untimed = std::all_of(delays.begin() + 1, delays.end(), [](int d) { return d == 0; });
    if (m_untimed) {
        return;
    }
    uint32_t end = 0;
    for (int delay : delays) {
        // Delays of 0, 100 and 20 give the ends 50, 150 and 200.
        end += std::max(static_cast<uint32_t>(delay), kShortestFrameMs);
        m_frameEnds.push_back(end);
    }
    m_loadTime = now;
}

void CBitMapContainer::AddFrame(QImage frame, size_t memoryLimit) {
    if (m_frameTotal == 0) {
        m_size = frame.size();
        m_storedBytes = static_cast<size_t>(frame.sizeInBytes());
        m_single = std::move(frame);
    } else {
        if (m_frameTotal == 1) {  // a second frame: the picture is animated, every frame packed
            // The first frame was counted at its raw size; Pack counts it again at its packed
            // size.
            m_storedBytes = 0;
            Pack(std::exchange(m_single, QImage()), memoryLimit);
        }
        Pack(frame, memoryLimit);
    }
    ++m_frameTotal;
    // Pack checks the limit itself, so this test matters for the first frame, which is stored
    // unpacked. Exactly memoryLimit bytes still pass.
    if (m_storedBytes > memoryLimit) {
        throw CGLE(kLoadBitmapFailed, ENOMEM);
    }
}

void CBitMapContainer::Pack(const QImage& frame, size_t memoryLimit) {
    PackedFrame packed;
    packed.size = frame.size();
    QByteArray indices;
    // fromRawData does not copy, so the array is valid only while `frame` lives, which covers the
    // qCompress call below. Indices from a failed Palettize are incomplete and are ignored.
    const QByteArray pixels =
        Palettize(frame, packed.palette, indices)
            ? indices
            : QByteArray::fromRawData(reinterpret_cast<const char*>(frame.constBits()),
                                      static_cast<qsizetype>(frame.sizeInBytes()));
    packed.pixels = qCompress(pixels, kCompressionLevel);
    // qCompress reports failure by an empty array.
    if (packed.pixels.isEmpty()) {
        throw CGLE(kLoadBitmapFailed, ENOMEM);
    }
    m_storedBytes +=
        static_cast<size_t>(packed.pixels.size()) + packed.palette.size() * sizeof(QRgb);
    if (m_storedBytes > memoryLimit) {
        throw CGLE(kLoadBitmapFailed, ENOMEM);
    }
    m_packed.push_back(std::move(packed));
}

QImage CBitMapContainer::Unpack(const PackedFrame& frame) {
    QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
    const QByteArray pixels = qUncompress(frame.pixels);
    const size_t count = static_cast<size_t>(frame.size.width()) * frame.size.height();
    // One byte per pixel with a palette, four without. The size check below keeps the copy and the
    // index loop inside the uncompressed data.
    const size_t expected = frame.palette.empty() ? count * sizeof(QRgb) : count;
    if (image.isNull() || static_cast<size_t>(pixels.size()) != expected) {
        throw CAppException(kFrameUnpackFailed);
    }
    if (frame.palette.empty()) {
        // One copy is enough because rows of 32-bit pixels have no padding.
        std::memcpy(image.bits(), pixels.constData(), expected);
        return image;
    }
    const auto* index = reinterpret_cast<const uint8_t*>(pixels.constData());
    const int width = frame.size.width();
    for (int y = 0; y < frame.size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            out[x] = frame.palette[*index++];
        }
    }
    return image;
}

// Returns a reference into a cache slot, which a later miss may overwrite. m_uses grows with each
// call, so the smallest lastUse marks the slot unused for longest; slots never filled have 0 and
// go first.
const QImage& CBitMapContainer::Unpacked(size_t index) {
    for (UnpackedFrame& kept : m_unpacked) {
        if (kept.index == index) {
            kept.lastUse = ++m_uses;
            return kept.image;
        }
    }
    UnpackedFrame& oldest = *std::min_element(
        m_unpacked.begin(), m_unpacked.end(),
        [](const UnpackedFrame& a, const UnpackedFrame& b) { return a.lastUse < b.lastUse; });
    // The index is set only after unpacking succeeded. If Unpack throws, the slot still holds its
    // old frame under its old index.
    oldest.image = Unpack(m_packed.at(index));
    oldest.index = index;
    oldest.lastUse = ++m_uses;
    return oldest.image;
}

// Unpacks afresh and leaves the cache alone, so references from GetBitmap are not disturbed.
QImage CBitMapContainer::Frame(size_t i) const {
    if (m_packed.empty()) {
        if (i != 0 || m_frameTotal == 0) {
            throw std::out_of_range("CBitMapContainer::Frame()");
        }
        return m_single;
    }
    return Unpack(m_packed.at(i));
}

void CBitMapContainer::SetClient(const void* item, uint32_t now) {
    m_clients[item] = ClientRecord{now, 0};
}

void CBitMapContainer::ReleaseClient(const void* item) {
    if (m_clients.erase(item) == 0) {
        throw CAppException(kReleaseUnknownClient);
    }
}

const QImage& CBitMapContainer::GetBitmap(const void* item, bool sharedClock, uint32_t now) {
    const auto client = m_clients.find(item);
    if (client == m_clients.end()) {
        throw CAppException(kQueryUnknownClient);
    }
    if (m_packed.empty()) {
        return m_single;
    }
    if (m_untimed) {
        const size_t index = client->second.nextFrame;
        // Advances before unpacking and wraps after the last frame: with three frames an item gets
        // 0, 1, 2, 0.
        client->second.nextFrame = (index + 1) % m_frameTotal;
        return Unpacked(index);
    }
    const uint32_t start = sharedClock ? m_loadTime : client->second.startTime;
    // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
    // give 32 ms.
    const uint32_t t = (now - start) % m_frameEnds.back();
    // The first end greater than t: with ends 50, 150 and 200, t = 49 gives frame 0 and t = 50
    // gives frame 1. The modulo keeps t below the last end, so a frame is always found.
    const auto frame = std::upper_bound(m_frameEnds.begin(), m_frameEnds.end(), t);
    return Unpacked(static_cast<size_t>(frame - m_frameEnds.begin()));
}

}  // namespace zorvik
