#include "driver/view/frame_image.h"

#include <cstring>
#include <vector>

#include "zorvik/pipeline/frame_format.h"
#include "zorvik/pipeline/layout_convert.h"

namespace velmora {

namespace {

QImage FromBgrBottomUp(const uint8_t* bgr, uint32_t width, uint32_t height) {
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_BGR888);
    const size_t rowBytes = size_t{width} * 3;
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(static_cast<int>(y)), bgr + size_t{height - 1 - y} * rowBytes,
                    rowBytes);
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

}  // namespace velmora
