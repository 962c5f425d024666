/*
 * Moves pixels between a frame payload and a 32-bit picture, in both directions. The public
 * functions check the layout and choose a loop for it; the loops work out which payload row
 * belongs to which picture row and leave most of the arithmetic on a row to the kernels of
 * pixel_kernels.h. Nothing is kept between calls: the working row for chroma belongs to the
 * caller, and CreateBitMapFromBuffer makes one just for its own call.
 */
#include "zorvik/engine/draw/frame_convert.h"

#include "common/exceptions.h"
#include "frame/layout_convert.h"
#include "zorvik/engine/draw/pixel_kernels.h"
#include "zorvik/engine/engine_error_texts.h"

#include <vector>

namespace zorvik {

namespace {
constexpr int kDotsPerMeterAt72Dpi = 2835;  // 72 / 0.0254, rounded

void BgrBottomUpToPicture(const uint8_t* bgr, uint32_t width, uint32_t height, QImage& picture) {
    for (uint32_t y = 0; y < height; ++y) {
        // Payload rows are packed at width x 3 bytes without padding, in reverse order. For 640 by
        // 480, picture row 0 is read from payload row 479, at byte 479 x 1920 = 919680.
        BgrToRgb32(reinterpret_cast<uint32_t*>(picture.scanLine(static_cast<int>(y))),
                   bgr + static_cast<size_t>(height - 1 - y) * width * 3, width);
    }
}

// The planar top row is the picture's top row (the bottom-up buffer of the 24-bit layout keeps it
// last, the picture first).
void PlanarToPicture(const uint8_t* planar, uint32_t length, uint32_t width, uint32_t height,
                     QImage& picture, std::vector<int32_t>& terms) {
    // Luma takes four sixths of the payload and each chroma plane one sixth. For 640 by 480 the
    // length is 460800, so U starts at byte 307200 and V at 384000. This agrees with
    // PictureToPlanar only while the length is width x height x 3 / 2.
    const uint8_t* uPlane = planar + 4 * (length / 6);
    const uint8_t* vPlane = planar + 5 * (length / 6);
    const uint32_t halfWidth = width / 2;
    terms.resize(static_cast<size_t>(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        // Two picture rows share one chroma row, so the terms worked out on an even row are used
        // again on the odd row below it. The rows must therefore be visited in order.
        if (y % 2 == 0) {
            PlanarChromaTerms(terms.data(), uPlane + static_cast<size_t>(y / 2) * halfWidth,
                              vPlane + static_cast<size_t>(y / 2) * halfWidth, width);
        }
        PlanarRowToRgb32(reinterpret_cast<uint32_t*>(picture.scanLine(static_cast<int>(y))),
                         planar + static_cast<size_t>(y) * width, terms.data(), width);
    }
}

void PictureToBgrBottomUp(const QImage& picture, uint32_t width, uint32_t height, uint8_t* bgr) {
    for (uint32_t y = 0; y < height; ++y) {
        Rgb32ToBgr(bgr + static_cast<size_t>(height - 1 - y) * width * 3,
                   reinterpret_cast<const uint32_t*>(picture.constScanLine(static_cast<int>(y))),
                   width);
    }
}

inline int LumaOf(int r, int g, int b) {
    return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}

// The planes line up only for an even width and height, since each chroma sample stands for a full
// block of two by two pixels.
void PictureToPlanar(const QImage& picture, uint32_t width, uint32_t height, uint8_t* planar) {
    uint8_t* uPlane = planar + static_cast<size_t>(width) * height;
    uint8_t* vPlane = uPlane + static_cast<size_t>(width) * height / 4;
    const uint32_t halfWidth = width / 2;
    for (uint32_t y = 0; y < height; ++y) {
        Rgb32ToLuma(planar + static_cast<size_t>(y) * width,
                    reinterpret_cast<const uint32_t*>(picture.constScanLine(static_cast<int>(y))),
                    width);
    }
    for (uint32_t by = 0; by < height / 2; ++by) {
        const auto* top = reinterpret_cast<const uint32_t*>(picture.constScanLine(int(2 * by)));
        const auto* bottom =
            reinterpret_cast<const uint32_t*>(picture.constScanLine(int(2 * by + 1)));
        uint8_t* uRow = uPlane + static_cast<size_t>(by) * halfWidth;
        uint8_t* vRow = vPlane + static_cast<size_t>(by) * halfWidth;
        for (uint32_t bx = 0; bx < halfWidth; ++bx) {
            int sumR = 0, sumG = 0, sumB = 0;
            const uint32_t block[4] = {top[2 * bx], top[2 * bx + 1], bottom[2 * bx],
                                       bottom[2 * bx + 1]};
            for (int i = 0; i < 4; ++i) {
                const int r = (block[i] >> 16) & 0xff, g = (block[i] >> 8) & 0xff,
                          b = block[i] & 0xff;
                sumR += r;
                sumG += g;
                sumB += b;
            }
            // The shift by 10 divides by 4 pixels and by 256, and 512 makes it round to the
            // nearest. The weights add up to 0, so a grey block gives 128. A pure blue block has
            // sumB = 1020: 112 x 1020 + 512 = 114752, shifted 112, stored as 240. The lowest
            // result is 16, so no clamping is needed.
            uRow[bx] =
                static_cast<uint8_t>(((112 * sumB - 74 * sumG - 38 * sumR + 512) >> 10) + 128);
            vRow[bx] =
                static_cast<uint8_t>(((112 * sumR - 94 * sumG - 18 * sumB + 512) >> 10) + 128);
        }
    }
}
}  // namespace

void CheckFrameEncoding(const FrameFormat& format) {
    if (format.layout != kLayoutBgrBottomUp && format.layout != kLayoutPlanar420) {
        throw CAppException(kUnknownInputEncoding);
    }
}

QImage MakeCanvasImage(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    // Setting the resolution does nothing on a null picture, so a failed allocation reaches the
    // caller as a null picture.
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    return image;
}

QImage CreateBitMapFromBuffer(const FrameFormat& format, const uint8_t* pixels) {
    CheckFrameEncoding(format);
    QImage picture = MakeCanvasImage(static_cast<int>(format.width),
                                     static_cast<int>(format.height), QImage::Format_RGB32);
    if (picture.isNull()) {
        return picture;
    }
    std::vector<int32_t> chromaTerms;
    CopyBufferToBitmap(format, pixels, picture, chromaTerms);
    return picture;
}

void CopyBufferToBitmap(const FrameFormat& format, const uint8_t* pixels, QImage& picture,
                        std::vector<int32_t>& chromaTerms) {
    // After this check the layout is one of the two known ones, so the else branch below can only
    // mean the planar one.
    CheckFrameEncoding(format);
    if (format.layout == kLayoutBgrBottomUp) {
        BgrBottomUpToPicture(pixels, format.width, format.height, picture);
    } else {
        PlanarToPicture(pixels, format.length, format.width, format.height, picture, chromaTerms);
    }
}

void CopyBitmapToBuffer(const QImage& picture, const FrameFormat& format, uint8_t* pixels) {
    // The loops below take their row lengths from the format, not from the picture, so a smaller
    // picture would be read past its end.
    if (picture.isNull() || picture.depth() != 32 ||
        picture.width() != static_cast<int>(format.width) ||
        picture.height() != static_cast<int>(format.height)) {
        throw CAppException(kOutputPictureMismatch);
    }
    if (format.layout == kLayoutBgrBottomUp) {
        PictureToBgrBottomUp(picture, format.width, format.height, pixels);
    } else if (format.layout == kLayoutPlanar420) {
        PictureToPlanar(picture, format.width, format.height, pixels);
    } else {
        throw CAppException(kUnknownOutputEncoding);
    }
}

}  // namespace zorvik
