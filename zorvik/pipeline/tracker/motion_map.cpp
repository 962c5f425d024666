#include "zorvik/pipeline/tracker/motion_map.h"

#include <cmath>

#include "zorvik/pipeline/filters/kernel_attributes.h"
#include "zorvik/pipeline/layout_convert.h"

namespace {
constexpr uint8_t kActive = 4;

// Sum of R + G + B over `cell` pixels of each of `cols` cells of one layout 0 row.
void AddBgrRow(uint32_t* sums, const uint8_t* row, uint32_t cell, uint32_t cols) {
    for (uint32_t c = 0; c < cols; ++c) {
        const uint8_t* p = row + static_cast<size_t>(c) * cell * 3;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < cell * 3; ++i) {
            sum += p[i];
        }
        sums[c] += sum;
    }
}

// Per pixel R + G + B of one layout 1 row (the pixel's Y with its block's chroma).
ZORVIK_VECTOR_KERNEL void PlanarRowBrightness(uint16_t* __restrict out,
                                              const uint8_t* __restrict yRow,
                                              const uint8_t* __restrict uRow,
                                              const uint8_t* __restrict vRow, uint32_t count) {
    for (size_t x = 0; x < count; ++x) {
        int r, g, b;
        YuvToRgb(yRow[x], uRow[x / 2], vRow[x / 2], r, g, b);
        out[x] = static_cast<uint16_t>(r + g + b);
    }
}
}  // namespace

uint32_t MapCellSize(const FrameFormat& frame) {
    return frame.width / 40;
}

FrameFormat BrightnessMapFormat(const FrameFormat& frame) {
    const uint32_t cell = MapCellSize(frame);
    return MakeMapFormat(frame.width / cell, frame.height / cell);
}

void BuildBrightnessMap(ConstFrameView picture, std::vector<uint8_t>& map,
                        BrightnessScratch& scratch) {
    const FrameFormat& f = picture.format;
    const uint32_t cell = MapCellSize(f);
    const FrameFormat mapFormat = BrightnessMapFormat(f);
    const uint32_t cols = mapFormat.width, rows = mapFormat.height;
    map.resize(mapFormat.length);
    std::vector<uint32_t>& sums = scratch.sums;
    std::vector<uint16_t>& brightness = scratch.brightness;
    sums.resize(cols);
    brightness.resize(static_cast<size_t>(cols) * cell);
    const uint32_t divisor = cell * cell * 3;
    for (uint32_t r = 0; r < rows; ++r) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (uint32_t y = r * cell; y < (r + 1) * cell; ++y) {
            if (f.layout == kLayoutBgrBottomUp) {
                AddBgrRow(sums.data(), picture.data + PixelOffset(f, 0, y, 0), cell, cols);
            } else {
                PlanarRowBrightness(brightness.data(), picture.data + PixelOffset(f, 0, y, 0),
                                    picture.data + PixelOffset(f, 0, y, 1),
                                    picture.data + PixelOffset(f, 0, y, 2), cols * cell);
                for (uint32_t c = 0; c < cols; ++c) {
                    for (uint32_t i = 0; i < cell; ++i) {
                        sums[c] += brightness[c * cell + i];
                    }
                }
            }
        }
        for (uint32_t c = 0; c < cols; ++c) {
            map[static_cast<size_t>(r) * cols + c] = static_cast<uint8_t>(sums[c] / divisor);
        }
    }
}

double MapSpread(const uint8_t* map, uint32_t cols, uint32_t rows) {
    std::vector<double> deviations(rows);
    double sumOfDeviations = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = map + static_cast<size_t>(r) * cols;
        double sum = 0;
        for (uint32_t c = 0; c < cols; ++c) {
            sum += row[c];
        }
        const double mean = sum / cols;
        double squares = 0;
        for (uint32_t c = 0; c < cols; ++c) {
            squares += (row[c] - mean) * (row[c] - mean);
        }
        deviations[r] = std::sqrt(squares);
        sumOfDeviations += deviations[r];
    }
    const double meanDeviation = sumOfDeviations / rows;
    double squares = 0;
    for (double d : deviations) {
        squares += (d - meanDeviation) * (d - meanDeviation);
    }
    return std::sqrt(squares);
}

bool IsDisturbedMap(ConstFrameView map) {
    const uint32_t cols = map.Width(), rows = map.Height();
    auto at = [&](uint32_t c, uint32_t r) { return map.data[static_cast<size_t>(r) * cols + c]; };
    uint32_t top = 0, left = 0, right = 0;
    for (uint32_t c = 0; c < cols; ++c) {
        top += at(c, 0) >= kActive;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        left += at(0, r) >= kActive;
        right += at(cols - 1, r) >= kActive;
    }
    return top > 0.667 * cols || left > 0.667 * rows || right > 0.667 * rows;
}
