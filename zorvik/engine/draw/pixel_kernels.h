// Per-pixel loops of the drawing code. Each works in fixed chunks so that the compiler vectorises
// the body at the project's optimisation level; results are exact integer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/kernel_variants.h"

namespace zorvik {

// 24-bit BGR pixels to 0xffRRGGBB words, and back (the reverse writes exactly 3 * count bytes),
// each through its variant in force; the plain forms beside them, and both kernels' variants.
void BgrToRgb32(uint32_t* __restrict out, const uint8_t* __restrict bgr, size_t count);
void Rgb32ToBgr(uint8_t* __restrict bgr, const uint32_t* __restrict in, size_t count);
void BgrToRgb32Reference(uint32_t* out, const uint8_t* bgr, size_t count);
void Rgb32ToBgrReference(uint8_t* bgr, const uint32_t* in, size_t count);
std::vector<KernelDescription> FrameConversionKernels();

// The chroma terms of one pair of planar rows (red, green, blue, `width` each, in `terms`), from
// their U and V rows (one sample per pair of pixels).
void PlanarChromaTerms(int32_t* __restrict terms, const uint8_t* __restrict u,
                       const uint8_t* __restrict v, size_t width);
// One picture row from a Y row and the chroma terms of its pair of rows.
void PlanarRowToRgb32(uint32_t* __restrict out, const uint8_t* __restrict y,
                      const int32_t* __restrict terms, size_t width);

// Luma of each 0xAARRGGBB word.
void Rgb32ToLuma(uint8_t* __restrict luma, const uint32_t* __restrict in, size_t count);

// Per byte: how far `pixels` lies outside [minimum, maximum] (0 inside).
void RangeDistance(uint8_t* __restrict distance, const uint8_t* __restrict pixels,
                   const uint8_t* __restrict minimum, const uint8_t* __restrict maximum,
                   size_t count);

// Per byte: minimum = min(minimum, pixels), maximum = max(maximum, pixels).
void WidenRange(uint8_t* __restrict minimum, uint8_t* __restrict maximum,
                const uint8_t* __restrict pixels, size_t count);

// Premultiplied 0xAARRGGBB words from opaque colour words and an alpha per pixel, rounding each
// channel to the nearest of colour x alpha / 255.
void Premultiply(uint32_t* __restrict out, const uint32_t* __restrict colour,
                 const uint8_t* __restrict alpha, size_t count);

// Each channel of `lanes` (0x00XX00YY) times `factor` / 255 as Qt's raster engine rounds it
// (off by one from the nearest for a few products; QPainter's source-over keeps the target so).
inline uint32_t RasterByteMulLanes(uint32_t lanes, uint32_t factor) {
    const uint32_t t = lanes * factor;
    return ((t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
}

// A premultiplied `source` over `target` as QPainter blends a solid fill: source plus the target
// times (255 - source alpha) / 255, all four channels. A clear source leaves the target.
inline uint32_t RasterSourceOver(uint32_t source, uint32_t target) {
    const uint32_t keep = 255 - (source >> 24);
    return source + (RasterByteMulLanes(target & 0x00ff00ffu, keep) |
                     (RasterByteMulLanes((target >> 8) & 0x00ff00ffu, keep) << 8));
}

// RasterSourceOver of each of `count` premultiplied pixels onto `out`.
void RasterSourceOverRow(uint32_t* __restrict out, const uint32_t* __restrict source, size_t count);

}  // namespace zorvik
