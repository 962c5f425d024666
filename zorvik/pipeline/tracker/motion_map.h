// The face tracker's grey maps: one byte per square cell of the picture, 40 or so cells across.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_view.h"
#include "frame/kernel_variants.h"

namespace zorvik {

// Side of a map cell in pixels for a frame: width / 40.
uint32_t MapCellSize(const FrameFormat& frame);

// The map format of a frame: (width / cell) x (height / cell) cells.
FrameFormat BrightnessMapFormat(const FrameFormat& frame);

// Working rows of BuildBrightnessMap, kept between frames.
struct BrightnessScratch {
    std::vector<uint16_t> narrowSums;
    std::vector<uint32_t> sums;
    std::vector<uint8_t> chroma;
};

// Mean R + G + B of each cell, divided by 3, into `map` (resized to the map's cells).
void BuildBrightnessMap(ConstFrameView picture, std::vector<uint8_t>& map,
                        BrightnessScratch& scratch);
// The plain form, pixel by pixel through FetchPixel: the reference every variant must match.
void BuildBrightnessMapReference(ConstFrameView picture, std::vector<uint8_t>& map);
// The variants of BuildBrightnessMap and the one in force.
KernelDescription BrightnessMapKernel();

// The spread of a map: the deviation over the rows of each row's deviation around its mean
// (square roots of unnormalised sums of squares). `rowDeviations` is working memory the caller
// keeps between frames.
double MapSpread(const uint8_t* map, uint32_t cols, uint32_t rows,
                 std::vector<double>& rowDeviations);

// Whether more than two thirds of the top row, the leftmost column or the rightmost column are
// active (4 or more): the camera moved or the light changed.
bool IsDisturbedMap(ConstFrameView map);

}  // namespace zorvik
