// Per-pixel loops of the drawing code. Each works in fixed chunks so that the compiler vectorises
// the body at the project's optimisation level; results are exact integer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvik {

// 24-bit BGR pixels to 0xffRRGGBB words, and back (the reverse writes exactly 3 * count bytes).
void BgrToRgb32(uint32_t* __restrict out, const uint8_t* __restrict bgr, size_t count);
void Rgb32ToBgr(uint8_t* __restrict bgr, const uint32_t* __restrict in, size_t count);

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

}  // namespace zorvik
