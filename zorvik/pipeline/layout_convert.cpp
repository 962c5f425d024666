/*
 * Converts pictures between planar 4:2:0, stored top row first, and packed BGR, stored bottom row
 * first, so both directions flip the rows. Neither function keeps state, and the caller provides
 * an output buffer of full size.
 */
#include "zorvik/pipeline/layout_convert.h"

void Planar420ToBgrBottomUp(const uint8_t* planar, uint32_t length, uint32_t width, uint32_t height,
                            uint8_t* bgr) {
    const uint8_t* yPlane = planar;
    // The Y plane takes four sixths of the length and U and V one sixth each: a 4 by 2 picture has
    // 12 bytes, with U at 8 and V at 10.
    const uint8_t* uPlane = planar + 4 * (length / 6);
    const uint8_t* vPlane = planar + 5 * (length / 6);
    const uint32_t halfWidth = width / 2;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* yRow = yPlane + static_cast<size_t>(y) * width;
        const uint8_t* uRow = uPlane + static_cast<size_t>(y / 2) * halfWidth;
        const uint8_t* vRow = vPlane + static_cast<size_t>(y / 2) * halfWidth;
        uint8_t* out = bgr + static_cast<size_t>(height - 1 - y) * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            int r, g, b;
            YuvToRgb(yRow[x], uRow[x / 2], vRow[x / 2], r, g, b);
            out[3 * x + 0] = static_cast<uint8_t>(b);
            out[3 * x + 1] = static_cast<uint8_t>(g);
            out[3 * x + 2] = static_cast<uint8_t>(r);
        }
    }
}

// Walks the picture in 2 by 2 blocks, each giving four Y values and one U and V pair. Width and
// height must be even, as an odd last row or column is not visited.
void BgrBottomUpToPlanar420(const uint8_t* bgr, uint32_t width, uint32_t height, uint8_t* planar) {
    uint8_t* yPlane = planar;
    uint8_t* uPlane = planar + static_cast<size_t>(width) * height;
    uint8_t* vPlane = uPlane + static_cast<size_t>(width) * height / 4;
    const uint32_t halfWidth = width / 2;
    for (uint32_t by = 0; by < height / 2; ++by) {
        for (uint32_t bx = 0; bx < halfWidth; ++bx) {
            int sumR = 0, sumG = 0, sumB = 0;
            for (uint32_t dy = 0; dy < 2; ++dy) {
                const uint32_t y = 2 * by + dy;  // plane row, counted from the picture's top
                const uint8_t* row = bgr + static_cast<size_t>(height - 1 - y) * width * 3;
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const uint32_t x = 2 * bx + dx;
                    const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
                    yPlane[static_cast<size_t>(y) * width + x] =
                        static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                    sumR += r;
                    sumG += g;
                    sumB += b;
                }
            }
            // The sums cover four pixels, hence a shift by 10 where Y uses 8, and 512 for
            // rounding. Grey cancels out: 112 - 74 - 38 is 0, which leaves 128.
            uPlane[static_cast<size_t>(by) * halfWidth + bx] =
                static_cast<uint8_t>(((112 * sumB - 74 * sumG - 38 * sumR + 512) >> 10) + 128);
            vPlane[static_cast<size_t>(by) * halfWidth + bx] =
                static_cast<uint8_t>(((112 * sumR - 94 * sumG - 18 * sumB + 512) >> 10) + 128);
        }
    }
}
