/*
 * Reads and writes single pixels as 0xRRGGBB in whichever layout the view has, and builds lines,
 * rectangles and grey maps on top of that. The drawing functions write through StorePixel alone,
 * so its bounds check and its switch on the layout serve them all. A layout outside the three
 * known ones reads as black and ignores writes.
 */
#include "frame/pixel.h"

#include <algorithm>

#include "frame/layout_convert.h"

namespace zorvik {

namespace {
// Coordinates are unsigned, so one that wrapped below zero is huge and fails the same comparison.
bool Inside(const FrameFormat& format, uint32_t x, uint32_t y) {
    return x < format.width && y < format.height;
}
}  // namespace

// Expects components in 0..255; the results then stay within 16..240 without a clamp. Pure red
// gives Y = 82, U = 90 and V = 240.
Yuv RgbToYuv(int r, int g, int b) {
    return Yuv{static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
               static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
               static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

uint32_t FetchPixel(ConstFrameView image, uint32_t x, uint32_t y) {
    const FrameFormat& f = image.format;
    if (!Inside(f, x, y)) {
        return kColourBlack;
    }
    switch (f.layout) {
        case kLayoutBgrBottomUp: {
            const uint8_t* p = image.data + image.Offset(x, y, 0);
            return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
        case kLayoutPlanar420: {
            int r, g, b;
            // YuvToRgb clamps its results to 0..255, so the three channels cannot spill into each
            // other when packed.
            YuvToRgb(image.data[image.Offset(x, y, 0)], image.data[image.Offset(x, y, 1)],
                     image.data[image.Offset(x, y, 2)], r, g, b);
            return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                   static_cast<uint32_t>(b);
        }
        case kLayoutGreyMap: {
            const uint32_t grey = image.data[image.Offset(x, y, 0)];
            return grey * 0x010101u;
        }
        default:
            return kColourBlack;
    }
}

void StorePixel(FrameView image, uint32_t colour, uint32_t x, uint32_t y) {
    const FrameFormat& f = image.format;
    if (!Inside(f, x, y)) {
        return;
    }
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    switch (f.layout) {
        case kLayoutBgrBottomUp: {
            uint8_t* p = image.data + image.Offset(x, y, 0);
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r);
            break;
        }
        case kLayoutPlanar420: {
            const Yuv yuv = RgbToYuv(r, g, b);
            image.data[image.Offset(x, y, 0)] = yuv.y;
            // U and V belong to the whole 2x2 block, so this also tints its other three pixels;
            // the last write to a block decides its chroma.
            image.data[image.Offset(x, y, 1)] = yuv.u;
            image.data[image.Offset(x, y, 2)] = yuv.v;
            break;
        }
        case kLayoutGreyMap:
            image.data[image.Offset(x, y, 0)] = static_cast<uint8_t>((r + g + b) / 3);
            break;
        default:
            break;
    }
}

void DrawLine(FrameView image, uint32_t colour, uint32_t x0, uint32_t y0, uint32_t x1,
              uint32_t y1) {
    const uint32_t dx = x1 - x0, dy = y1 - y0;  // unsigned: lines run right or down only
    if (x1 != x0 && dx > dy) {
        uint32_t acc = 0;
        const uint32_t last = std::min(x1, image.Width() - 1);  // later pixels lie outside
        // acc holds (x - x0) * dy, so the quotient is the rounded-down descent: from (0, 0) to (4,
        // 2) the rows are 0, 0, 1, 1, 2.
        for (uint32_t x = x0; x <= last; ++x, acc += dy) {
            StorePixel(image, colour, x, y0 + acc / dx);
        }
    } else if (y1 != y0 && dy > dx) {
        uint32_t acc = 0;
        const uint32_t last = std::min(y1, image.Height() - 1);
        for (uint32_t y = y0; y <= last; ++y, acc += dx) {
            StorePixel(image, colour, x0 + acc / dy, y);
        }
    }
}

void DrawRect(FrameView image, uint32_t colour, uint32_t left, uint32_t top, uint32_t right,
              uint32_t bottom) {
    const uint32_t maxX = image.Width() - 1, maxY = image.Height() - 1;
    // Clamping moves a side that lies outside onto the edge instead of dropping it: in a frame 640
    // wide, right = 700 is drawn at column 639.
    left = std::min(left, maxX);
    right = std::min(right, maxX);
    top = std::min(top, maxY);
    bottom = std::min(bottom, maxY);
    DrawLine(image, colour, left, top, right, top);
    DrawLine(image, colour, right, top, right, bottom);
    DrawLine(image, colour, left, top, left, bottom);
    DrawLine(image, colour, left, bottom, right, bottom);
}

void DrawMap(FrameView image, uint32_t x, uint32_t y, ConstFrameView map) {
    for (uint32_t r = 0; r < map.Height(); ++r) {
        for (uint32_t c = 0; c < map.Width(); ++c) {
            // One byte is read per cell, so the map has to be a grey view; cells that land outside
            // the image are dropped by StorePixel.
            const uint32_t grey = map.Row(r)[c];
            StorePixel(image, grey * 0x010101u, x + c, y + r);
        }
    }
}

}  // namespace zorvik
