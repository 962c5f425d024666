/*
 * Separates moving foreground from a learned background by comparing each pixel with the range of
 * values seen there during learning. The constructor starts the range from one frame and
 * Foreground widens it with the next three, the last of which already yields a picture. From then
 * on the range is fixed, and each frame's distance from it becomes an alpha. A frame of unsuitable
 * size or layout ends the keyer for good.
 */
#include "zorvik/engine/draw/blue_screen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/exceptions.h"
#include "zorvik/engine/draw/pixel_kernels.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
// The frame's pixels as bytes blue, green, red, alpha (Format_RGB32 is that byte order here).
const uint8_t* PixelBytes(const QImage& frame) {
    return frame.constBits();
}
// Rows must follow each other without gaps, because the pixels are handled as one run of width *
// height * 4 bytes.
bool IsUsableFrame(const QImage& frame) {
    return !frame.isNull() && frame.depth() == 32 &&
           frame.bytesPerLine() == static_cast<qsizetype>(frame.width()) * 4;
}
}  // namespace

CBlueScreen::CBlueScreen(const QImage& frame, uint8_t tolerance) : m_tolerance(tolerance) {
    if (!IsUsableFrame(frame)) {
        throw CAppException(kBlueScreenCreateFailed);
    }
    m_width = frame.width();
    m_height = frame.height();
    const uint8_t* pixels = PixelBytes(frame);
    const size_t bytes = static_cast<size_t>(m_width) * m_height * 4;
    m_minimum.assign(pixels, pixels + bytes);
    m_maximum.assign(pixels, pixels + bytes);
    // This frame is the first of the four, leaving three for Learn.
    m_learningLeft = 3;
}

// Transparent below half the tolerance, opaque above one and a half times it, linear between. With
// tolerance 20, distance 9 gives 0, 20 gives 127 and 31 gives 255. Doubling the distance keeps the
// comparisons in whole numbers.
uint8_t CBlueScreen::AlphaOfDistance(int distance, int tolerance) {
    const int twice = 2 * distance;
    // Without this case distance 0 would reach the division below as 0 / 0.
    if (tolerance == 0) {
        return distance > 0 ? 255 : 0;  // no ramp: any change is foreground
    }
    if (twice > 3 * tolerance) {
        return 255;
    }
    if (twice < tolerance) {
        return 0;
    }
    const float ramp = static_cast<float>(twice - tolerance) / static_cast<float>(2 * tolerance);
    return static_cast<uint8_t>(ramp * 255.0f);
}

void CBlueScreen::Learn(const uint8_t* pixels) {
    WidenRange(m_minimum.data(), m_maximum.data(), pixels, m_minimum.size());
    if (--m_learningLeft == 0) {
        m_state = kReady;
    }
}

void CBlueScreen::CreateForegroundBitmap(const uint8_t* pixels) {
    // Frees the previous picture before the new one is allocated, and leaves none behind if that
    // fails.
    m_foreground = QImage();
    QImage foreground(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    if (foreground.isNull()) {
        throw CWin32(kBlueScreenForegroundFailed);
    }
    uint8_t alphaOf[256];
    // Distances are bytes, so 256 entries cover them all and the ramp is not computed per pixel.
    for (int d = 0; d < 256; ++d) {
        alphaOf[d] = AlphaOfDistance(d, m_tolerance);
    }
    const size_t count = static_cast<size_t>(m_width) * m_height;
    m_distance.resize(count * 4);
    m_alpha.resize(count);
    RangeDistance(m_distance.data(), pixels, m_minimum.data(), m_maximum.data(), count * 4);
    // The largest colour distance of a pixel gives its alpha.
    const uint8_t* distance = m_distance.data();
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* d = distance + 4 * p;
        // The fourth byte, alpha, takes no part in the choice.
        m_alpha[p] = alphaOf[std::max(d[0], std::max(d[1], d[2]))];
    }
    // Premultiplied, which is how the raster engine composites it anyway.
    Premultiply(reinterpret_cast<uint32_t*>(foreground.bits()),
                reinterpret_cast<const uint32_t*>(pixels), m_alpha.data(), count);
    m_foreground = std::move(foreground);
}

// The result points at m_foreground, which the next successful call replaces, so callers must not
// keep it.
const QImage* CBlueScreen::Foreground(const QImage& frame) {
    if (m_state == kFailed) {
        return nullptr;
    }
    if (frame.width() != m_width || frame.height() != m_height || !IsUsableFrame(frame)) {
        m_state = kFailed;
        return nullptr;
    }
    const uint8_t* pixels = PixelBytes(frame);
    if (m_state == kLearning) {
        Learn(pixels);
        // Learn switches to kReady on its last frame, and that frame goes on to be keyed below.
        if (m_state == kLearning) {
            return nullptr;
        }
    }
    CreateForegroundBitmap(pixels);
    return &m_foreground;
}

std::unique_ptr<CBlueScreen> createBlueScreen(FrameCanvas& canvas, uint8_t tolerance) {
    try {
        return std::make_unique<CBlueScreen>(FramePicture(canvas), tolerance);
    } catch (const std::bad_alloc&) {
        throw CGLE(kBlueScreenOutOfMemory, ENOMEM);
    } catch (...) {
        throw CAppException(kBlueScreenCreateFailed);
    }
}

void drawBSAnimItem(FrameCanvas& canvas, CBlueScreen& keyer, const DrawOptions& options,
                    QTransform& matrix) {
    const QImage* foreground = nullptr;
    // Only the keying is inside the try, so exceptions from DrawBitmap below keep their own texts.
    try {
        foreground = keyer.Foreground(FramePicture(canvas));
    } catch (...) {
        throw CAppException(kBlueScreenDrawFailed);
    }
    // Nothing is drawn and `matrix` stays as the caller passed it.
    if (foreground == nullptr) {
        return;
    }
    DrawBitmap(canvas, *foreground, QRectF(0, 0, foreground->width(), foreground->height()),
               options, matrix, false);
}

}  // namespace zorvik
