// Pixel helpers over a frame view, for the drawing that the filters do (face rectangles, debug
// thumbnails, borders). Colours are 0xRRGGBB. Pixels outside the frame are ignored by the writers
// (FetchPixel gives black for them).
#pragma once

#include <cstdint>

#include "frame/frame_view.h"

namespace zorvik {

inline constexpr uint32_t kColourBlack = 0x000000;
inline constexpr uint32_t kColourBlue = 0x0000FF;
inline constexpr uint32_t kColourGreen = 0x00FF00;
inline constexpr uint32_t kColourRed = 0xFF0000;

struct Yuv {
    uint8_t y, u, v;
};
// BT.601 in 8-bit integers with arithmetic shifts.
Yuv RgbToYuv(int r, int g, int b);

// Layout 0: the pixel's bytes; layout 1: its Y with the U and V of its 2x2 block, converted to
// RGB; layout 2: the grey byte in all three channels.
uint32_t FetchPixel(ConstFrameView image, uint32_t x, uint32_t y);
// Layout 0: blue, green, red bytes; layout 1: Y at the pixel, U and V at its 2x2 block; layout 2:
// (R + G + B) / 3.
void StorePixel(FrameView image, uint32_t colour, uint32_t x, uint32_t y);

// Writes the pixels of a line that runs right or down; a line whose horizontal and vertical
// extents are equal (a single point included) draws nothing.
void DrawLine(FrameView image, uint32_t colour, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
// The outline of left, top, right, bottom (inclusive), clamped to the frame.
void DrawRect(FrameView image, uint32_t colour, uint32_t left, uint32_t top, uint32_t right,
              uint32_t bottom);
// Each cell (c, r) of the grey map becomes the pixel (x + c, y + r) with the cell's grey value.
void DrawMap(FrameView image, uint32_t x, uint32_t y, ConstFrameView map);

}  // namespace zorvik
