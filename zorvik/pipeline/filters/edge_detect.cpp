#include "zorvik/pipeline/filters/edge_detect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zorvik/pipeline/filters/kernel_attributes.h"
#include "zorvik/pipeline/pixel.h"

namespace {

// The fast form works in place one row at a time: the original of the row above and of the
// current row are kept in two row copies, the row below is still untouched in the image. Samples
// whose horizontal neighbour lies across a row end are border pixels, which end up black anyway.

// Layout 0, one row of `bytes` bytes: out = min(255, 2 (|right - left| + |below - above|)).
ZORVIK_VECTOR_KERNEL void GradientRowBgr(uint8_t* __restrict out, const uint8_t* __restrict above,
                                         const uint8_t* __restrict current,
                                         const uint8_t* __restrict below, uint32_t bytes) {
    for (size_t k = 3; k + 3 < bytes; ++k) {
        const int sum = std::abs(current[k + 3] - current[k - 3]) + std::abs(below[k] - above[k]);
        out[k] = static_cast<uint8_t>(std::min(255, 2 * sum));
    }
}

// Layout 1 Y: out = min(235, 2 (|right - left| + |below - above|) + 16).
ZORVIK_VECTOR_KERNEL void GradientRowLuma(uint8_t* __restrict out, const uint8_t* __restrict above,
                                          const uint8_t* __restrict current,
                                          const uint8_t* __restrict below, uint32_t width) {
    for (size_t k = 1; k + 1 < width; ++k) {
        const int sum = std::abs(current[k + 1] - current[k - 1]) + std::abs(below[k] - above[k]);
        out[k] = static_cast<uint8_t>(std::min(235, 2 * sum + 16));
    }
}

// Layout 1 U or V: out = clamp(2 ((right - left) + (below - above)) + 128, 16, 240).
ZORVIK_VECTOR_KERNEL void GradientRowChroma(uint8_t* __restrict out,
                                            const uint8_t* __restrict above,
                                            const uint8_t* __restrict current,
                                            const uint8_t* __restrict below, uint32_t width) {
    for (size_t k = 1; k + 1 < width; ++k) {
        const int sum = (current[k + 1] - current[k - 1]) + (below[k] - above[k]);
        out[k] = static_cast<uint8_t>(std::clamp(2 * sum + 128, 16, 240));
    }
}

using RowKernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint32_t);

// Runs `kernel` over the inner rows of a plane of `rows` rows of `rowBytes` bytes, in place, and
// sets the first and last row and the first and last `edgeBytes` of every row to `border`.
void GradientPlane(uint8_t* plane, uint32_t rowBytes, uint32_t rows, uint32_t edgeBytes,
                   uint8_t border, RowKernel kernel, std::vector<uint8_t>& copies) {
    if (rows < 3) {
        std::memset(plane, border, static_cast<size_t>(rowBytes) * rows);
        return;
    }
    copies.resize(2 * static_cast<size_t>(rowBytes));
    uint8_t* above = copies.data();
    uint8_t* current = above + rowBytes;
    std::memcpy(above, plane, rowBytes);
    for (uint32_t y = 1; y + 1 < rows; ++y) {
        uint8_t* row = plane + static_cast<size_t>(y) * rowBytes;
        std::memcpy(current, row, rowBytes);
        kernel(row, above, current, row + rowBytes, rowBytes);
        std::memset(row, border, edgeBytes);
        std::memset(row + rowBytes - edgeBytes, border, edgeBytes);
        std::swap(above, current);
    }
    std::memset(plane, border, rowBytes);
    std::memset(plane + static_cast<size_t>(rows - 1) * rowBytes, border, rowBytes);
}

}  // namespace

void EdgeDetect(FrameView image, EdgeDetectState& state) {
    const uint32_t w = image.Width(), h = image.Height();
    if (image.Layout() == kLayoutBgrBottomUp) {
        GradientPlane(image.data, 3 * w, h, 3, 0, GradientRowBgr, state.rows);
    } else if (image.Layout() == kLayoutPlanar420) {
        GradientPlane(image.data, w, h, 1, 16, GradientRowLuma, state.rows);
        GradientPlane(image.UPlane(), w / 2, h / 2, 1, 128, GradientRowChroma, state.rows);
        GradientPlane(image.VPlane(), w / 2, h / 2, 1, 128, GradientRowChroma, state.rows);
    }
}

void EdgeDetectReference(FrameView image) {
    const uint32_t w = image.Width(), h = image.Height(), length = image.Length();
    std::vector<uint8_t> scratch(image.data, image.data + length);
    const uint8_t* img = image.data;
    if (image.Layout() == kLayoutBgrBottomUp) {
        const uint32_t row = 3 * w;
        for (uint32_t k = row; k < length - row; ++k) {
            const int sum =
                std::abs(img[k + 3] - img[k - 3]) + std::abs(img[k + row] - img[k - row]);
            scratch[k] = static_cast<uint8_t>(std::min(255, 2 * sum));
        }
    } else if (image.Layout() == kLayoutPlanar420) {
        for (uint32_t k = w; k < w * h - w; ++k) {
            const int sum = std::abs(img[k + 1] - img[k - 1]) + std::abs(img[k + w] - img[k - w]);
            scratch[k] = static_cast<uint8_t>(std::min(235, 2 * sum + 16));
        }
        const uint32_t half = w / 2, n = w * h / 4;
        for (uint32_t plane = 0; plane < 2; ++plane) {
            const uint32_t base = w * h + plane * n;
            const uint8_t* p = img + base;
            for (uint32_t k = half; k < n - half; ++k) {
                const int sum = (p[k + 1] - p[k - 1]) + (p[k + half] - p[k - half]);
                scratch[base + k] = static_cast<uint8_t>(std::clamp(2 * sum + 128, 16, 240));
            }
        }
    } else {
        return;
    }
    FrameView out{scratch.data(), image.format};
    for (uint32_t x = 0; x < w; ++x) {
        StorePixel(out, kColourBlack, x, 0);
        StorePixel(out, kColourBlack, x, h - 1);
    }
    for (uint32_t y = 0; y < h; ++y) {
        StorePixel(out, kColourBlack, 0, y);
        StorePixel(out, kColourBlack, w - 1, y);
    }
    std::memcpy(image.data, scratch.data(), length);
}
