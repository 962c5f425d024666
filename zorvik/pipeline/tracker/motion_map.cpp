/*
 * Averages the picture over square cells into a byte map, and measures maps of that kind.
 * BuildBrightnessMap calls the kernel its table has chosen; that kernel picks a sum width, adds
 * picture rows into column sums, then folds neighbouring sums into one mean per cell. The
 * reference builder visits each cell pixel by pixel instead, and both divide just once per cell,
 * so they truncate alike. MapSpread and IsDisturbedMap only read a finished map, stored row by row
 * without padding.
 */
#include "zorvik/pipeline/tracker/motion_map.h"

#include <cmath>

#include "frame/kernel_variants.h"
#include "frame/layout_convert.h"
#include "frame/pixel.h"

namespace zorvik {

namespace {
// The limit is inclusive: a cell of exactly 4 counts as active.
constexpr uint8_t kActive = 4;

// Adds one row of samples to the per-position column sums.
template <typename Sum>
ZORVIK_KERNEL_BODY void AddRow(Sum* __restrict sums, const uint8_t* __restrict row, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The addition is done in a wider type and cast back, so the caller must pick a Sum that
        // holds a whole column without wrapping.
        sums[i] = static_cast<Sum>(sums[i] + row[i]);
    }
}

// Writes each sample twice, so a, b, c becomes a, a, b, b, c, c and later loops can index chroma
// by pixel. `out` must have room for 2 * pairs bytes, one more than an odd pixel count.
ZORVIK_KERNEL_BODY void ExpandChroma(uint8_t* __restrict out, const uint8_t* __restrict in,
                                     size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        out[2 * p] = in[p];
        out[2 * p + 1] = in[p];
    }
}

// Adds R + G + B of each pixel of one layout 1 row (its Y with its block's chroma, expanded to one
// sample per pixel) to the per-pixel column sums.
template <typename Sum>
ZORVIK_KERNEL_BODY void AddPlanarRow(Sum* __restrict sums, const uint8_t* __restrict y,
                                     const uint8_t* __restrict u, const uint8_t* __restrict v,
                                     size_t count) {
    for (size_t x = 0; x < count; ++x) {
        uint8_t r, g, b;
        // Each pixel is converted to bytes before summing. Averaging Y, U and V first would round
        // differently and break the match with the reference.
        YuvToRgbNarrow(y[x], u[x], v[x], r, g, b);
        sums[x] = static_cast<Sum>(sums[x] + r + g + b);
    }
}
}  // namespace

// Integer division: width 640 gives 16 and width 1279 gives 31. The width must be at least 40,
// since a result of 0 would become a divisor in BrightnessMapFormat.
uint32_t MapCellSize(const FrameFormat& frame) {
    return frame.width / 40;
}

// Only whole cells count. 640 x 480 gives 40 x 30 cells; width 1279 with cell 31 gives 41 columns,
// leaving the last 8 pixels of each row outside the map.
FrameFormat BrightnessMapFormat(const FrameFormat& frame) {
    const uint32_t cell = MapCellSize(frame);
    return MakeMapFormat(frame.width / cell, frame.height / cell);
}

namespace {

// The column sums are kept in `Sum`, which must hold a cell's column of samples.
template <typename Sum>
ZORVIK_KERNEL_BODY void BrightnessMapWith(ConstFrameView picture, std::vector<uint8_t>& map,
                                          std::vector<Sum>& sums, std::vector<uint8_t>& chroma) {
    const FrameFormat& f = picture.format;
    const uint32_t cell = MapCellSize(f);
    const FrameFormat mapFormat = BrightnessMapFormat(f);
    const uint32_t cols = mapFormat.width, rows = mapFormat.height;
    map.resize(mapFormat.length);
    // Column sums over the rows of one row of cells: per byte (layout 0) or per pixel (layout 1).
    const bool bgr = f.layout == kLayoutBgrBottomUp;
    // Leaves out the pixels right of the last whole cell: for width 1279 it is 41 * 31 = 1271
    // samples in layout 1 and 3813 bytes in layout 0.
    const size_t used = static_cast<size_t>(cols) * cell * (bgr ? 3 : 1);
    const size_t perCell = static_cast<size_t>(cell) * (bgr ? 3 : 1);
    sums.resize(used);
    // Holds one expanded row of U and one of V. The extra byte in each half takes the second copy
    // of the last sample when `used` is odd and equals the width.
    chroma.resize(bgr ? 0 : 2 * (f.width + 1));
    // Pixels per cell times three channels. A cell of pure 255 sums to 255 * divisor, so the
    // quotient always fits a byte.
    const uint32_t divisor = cell * cell * 3;
    for (uint32_t r = 0; r < rows; ++r) {
        // The sums must restart for each row of cells, or the brightness of the rows above would
        // leak into this one.
        std::fill(sums.begin(), sums.end(), Sum{0});
        for (uint32_t y = r * cell; y < (r + 1) * cell; ++y) {
            if (bgr) {
                // Blue, green and red bytes stay in separate sums here; the fold below adds them
                // together, so their order within a pixel does not matter.
                AddRow(sums.data(), picture.data + picture.Offset(0, y, 0), used);
            } else {
                uint8_t* u = chroma.data();
                uint8_t* v = u + f.width + 1;
                ExpandChroma(u, picture.data + picture.Offset(0, y, 1), (used + 1) / 2);
                ExpandChroma(v, picture.data + picture.Offset(0, y, 2), (used + 1) / 2);
                AddPlanarRow(sums.data(), picture.data + picture.Offset(0, y, 0), u, v, used);
            }
        }
        for (uint32_t c = 0; c < cols; ++c) {
            uint32_t sum = 0;
            // Folds one cell's neighbouring sums: for cell 16 that is 48 byte columns in layout 0
            // or 16 pixel columns in layout 1.
            for (size_t i = 0; i < perCell; ++i) {
                sum += sums[c * perCell + i];
            }
            map[static_cast<size_t>(r) * cols + c] = static_cast<uint8_t>(sum / divisor);
        }
    }
}

// Sixteen-bit column sums where a cell's column fits (a layout 1 column adds R + G + B, up to
// 765 per row), else 32-bit ones.
ZORVIK_KERNEL_BODY void BrightnessMapFast(ConstFrameView picture, std::vector<uint8_t>& map,
                                          BrightnessScratch& scratch) {
    const uint32_t perRow = picture.Layout() == kLayoutBgrBottomUp ? 255 : 765;
    // The 16-bit limit is cell 257 in layout 0 (257 * 255 = 65535) and cell 85 in layout 1 (85 *
    // 765 = 65025). A layout 1 frame 3840 wide has cell 96, reaching 73440, and takes the 32-bit
    // sums.
    if (static_cast<uint64_t>(MapCellSize(picture.format)) * perRow <= 0xFFFF) {
        BrightnessMapWith(picture, map, scratch.narrowSums, scratch.chroma);
    } else {
        BrightnessMapWith(picture, map, scratch.sums, scratch.chroma);
    }
}

constinit CKernelTable kBrightnessMap = BaselineAndAvx2<BrightnessMapFast>("BrightnessMap");

}  // namespace

void BuildBrightnessMap(ConstFrameView picture, std::vector<uint8_t>& map,
                        BrightnessScratch& scratch) {
    kBrightnessMap.Chosen()(picture, map, scratch);
}

void BuildBrightnessMapReference(ConstFrameView picture, std::vector<uint8_t>& map) {
    const uint32_t cell = MapCellSize(picture.format);
    const FrameFormat mapFormat = BrightnessMapFormat(picture.format);
    map.assign(mapFormat.length, 0);
    for (uint32_t r = 0; r < mapFormat.height; ++r) {
        for (uint32_t c = 0; c < mapFormat.width; ++c) {
            uint32_t sum = 0;
            for (uint32_t y = r * cell; y < (r + 1) * cell; ++y) {
                for (uint32_t x = c * cell; x < (c + 1) * cell; ++x) {
                    const uint32_t rgb = FetchPixel(picture, x, y);
                    // The top channel is shifted down without a mask, so this relies on FetchPixel
                    // leaving the highest byte zero.
                    sum += (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
                }
            }
            map[static_cast<size_t>(r) * mapFormat.width + c] =
                static_cast<uint8_t>(sum / (cell * cell * 3));
        }
    }
}

KernelDescription BrightnessMapKernel() {
    return kBrightnessMap.Describe();
}

// Rows that vary equally give 0, however bright they are. For the rows {0, 0} and {3, 9} the
// deviations are 0 and sqrt(18), their mean is sqrt(18) / 2, and the result is sqrt(4.5 + 4.5) =
// 3.
double MapSpread(const uint8_t* map, uint32_t cols, uint32_t rows,
                 std::vector<double>& deviations) {
    // Sized to exactly `rows`, because the last loop walks the whole vector and must not meet
    // entries left from a taller map.
    deviations.resize(rows);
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
    // Reads the bytes directly as packed rows, the order BuildBrightnessMap writes, without asking
    // the view for offsets.
    auto at = [&](uint32_t c, uint32_t r) { return map.data[static_cast<size_t>(r) * cols + c]; };
    uint32_t top = 0, left = 0, right = 0;
    for (uint32_t c = 0; c < cols; ++c) {
        top += at(c, 0) >= kActive;
    }
    // Corner cells count towards both the top row and their side column; the bottom row is not
    // examined.
    for (uint32_t r = 0; r < rows; ++r) {
        left += at(0, r) >= kActive;
        right += at(cols - 1, r) >= kActive;
    }
    // The comparison is strict and 0.667 lies just above two thirds: of 40 columns 27 must be
    // active, and of 30 rows 21, since 20 does not exceed 20.01. One such edge is enough.
    return top > 0.667 * cols || left > 0.667 * rows || right > 0.667 * rows;
}

}  // namespace zorvik
