/*
 * Turns a frame payload into a QImage, choosing the path by the layout that its length implies.
 * Planar pictures are first converted to bottom-up BGR, so a single routine does the flipping and
 * packing for both layouts.
 */
#include "driver/view/frame_image.h"

#include <vector>

#include "frame/frame_format.h"
#include "frame/layout_convert.h"

namespace zorvik::velmora {

namespace {

// 32-bit RGB, the format the window paints without converting.
QImage FromBgrBottomUp(const uint8_t* bgr, uint32_t width, uint32_t height) {
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are stored last first and without padding: at height 480, image row 0 comes from
        // stored row 479.
        const uint8_t* source = bgr + size_t{height - 1 - y} * width * 3;
        auto* target = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
        for (uint32_t x = 0; x < width; ++x) {
            // Bytes are stored blue, green, red, and the top byte is set to opaque: 0x10, 0x20,
            // 0x30 become 0xFF302010.
            target[x] = 0xFF000000u | uint32_t{source[x * 3 + 2]} << 16 |
                        uint32_t{source[x * 3 + 1]} << 8 | source[x * 3];
        }
    }
    return image;
}

}  // namespace

QImage FrameToImage(const uint8_t* payload, uint32_t length) {
    const FrameFormat* format = FindFrameFormat(length);
    if (format == nullptr) {
        return QImage();
    }
    if (format->layout == kLayoutBgrBottomUp) {
        return FromBgrBottomUp(payload, format->width, format->height);
    }
    if (format->layout != kLayoutPlanar420) {
        return QImage();
    }
    std::vector<uint8_t> bgr(size_t{format->width} * format->height * 3);
    Planar420ToBgrBottomUp(payload, length, format->width, format->height, bgr.data());
    return FromBgrBottomUp(bgr.data(), format->width, format->height);
}

}  // namespace zorvik::velmora
