#include "zorvik/engine/draw/bitmap_container.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "common/exceptions.h"
#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/gif_delays.h"

namespace {
constexpr uint32_t kShortestFrameMs = 50;
constexpr int kMostFrames = 4096;  // a reader that never stops delivering frames is cut off here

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
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    return image;
}
}  // namespace

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QImage BitmapRescale(const QImage& picture, int maxWidth, int maxHeight) {
    const int w = picture.width(), h = picture.height();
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
        throw CAppException("BitmapRescale failed.");
    }
    return result;
}

void CBitMapContainer::LoadBitMap(const std::string& name, int maxWidth, int maxHeight,
                                  uint32_t now) {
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
        m_frames.push_back(BitmapRescale(ColourManaged(frame), maxWidth, maxHeight));
        delays.push_back(std::max(0, reader.nextImageDelay()));
        const int count = static_cast<int>(m_frames.size());
        if ((reader.imageCount() > 0 && count >= reader.imageCount()) || count >= kMostFrames) {
            break;
        }
    }
    if (m_frames.empty()) {
        throw CGLE("CBitMapContainer::LoadBitMap Failed LoadBitMap().", ReadFailureCode(path));
    }
    if (m_frames.size() == 1) {
        return;
    }
    {  // a GIF's own delays, where the file is one
        QFile file(path);
        const auto stated =
            file.open(QIODevice::ReadOnly) ? ReadGifFrameDelays(file.readAll()) : std::nullopt;
        if (stated && stated->size() >= delays.size()) {
            for (size_t i = 0; i < delays.size(); ++i) {
                delays[i] = (*stated)[i] * 10;
            }
        }
    }
    m_untimed = std::all_of(delays.begin() + 1, delays.end(), [](int d) { return d == 0; });
    if (m_untimed) {
        return;
    }
    uint32_t end = 0;
    for (int delay : delays) {
        end += std::max(static_cast<uint32_t>(delay), kShortestFrameMs);
        m_frameEnds.push_back(end);
    }
    m_loadTime = now;
}

void CBitMapContainer::SetClient(const void* item, uint32_t now) {
    m_clients[item] = ClientRecord{now, 0};
}

void CBitMapContainer::ReleaseClient(const void* item) {
    if (m_clients.erase(item) == 0) {
        throw CAppException("Trying to release a non exisiting client.");
    }
}

const QImage& CBitMapContainer::GetBitmap(const void* item, bool sharedClock, uint32_t now) {
    const auto client = m_clients.find(item);
    if (client == m_clients.end()) {
        throw CAppException("Querying the bitmap for a non exisiting client.");
    }
    if (m_frames.size() == 1) {
        return m_frames[0];
    }
    if (m_untimed) {
        const size_t index = client->second.nextFrame;
        client->second.nextFrame = (index + 1) % m_frames.size();
        return m_frames[index];
    }
    const uint32_t start = sharedClock ? m_loadTime : client->second.startTime;
    const uint32_t t = (now - start) % m_frameEnds.back();
    const auto frame = std::upper_bound(m_frameEnds.begin(), m_frameEnds.end(), t);
    return m_frames[static_cast<size_t>(frame - m_frameEnds.begin())];
}
