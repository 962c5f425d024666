// Conversions between the two frame layouts (integer BT.601). One place for the engine, the driver
// stand-in and the tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_variants.h"

namespace zorvik {

// Planar 4:2:0 (width x height, `length` bytes) to 24-bit BGR stored bottom-up (width*height*3).
// The chroma planes start at 4*(length/6) and 5*(length/6).
void Planar420ToBgrBottomUp(const uint8_t* planar, uint32_t length, uint32_t width, uint32_t height,
                            uint8_t* bgr);

// 24-bit BGR stored bottom-up to planar 4:2:0; U and V from the sums over each 2x2 block.
void BgrBottomUpToPlanar420(const uint8_t* bgr, uint32_t width, uint32_t height, uint8_t* planar);

// The plain pixel-by-pixel forms of the two conversions: the references that every variant of the
// fast forms above matches byte for byte (and the forms used for odd sizes).
void Planar420ToBgrBottomUpReference(const uint8_t* planar, uint32_t length, uint32_t width,
                                     uint32_t height, uint8_t* bgr);
void BgrBottomUpToPlanar420Reference(const uint8_t* bgr, uint32_t width, uint32_t height,
                                     uint8_t* planar);

// The variants of the two conversions and the ones in force.
KernelDescription Planar420ToBgrKernel();
KernelDescription BgrToPlanar420Kernel();

// Single-pixel BT.601 conversions of the filters (arithmetic shifts, results clamped / stored as
// bytes).
inline uint8_t ClampToByte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline void YuvToRgb(int y, int u, int v, int& r, int& g, int& b) {
    const int c = y - 16, d = u - 128, e = v - 128;
    r = ClampToByte((298 * c + 409 * e + 128) >> 8);
    g = ClampToByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    b = ClampToByte((298 * c + 516 * d + 128) >> 8);
}

// YuvToRgb with every intermediate within 16 bits (298 = 256 + 42, 409 = 256 + 153,
// -208 = -256 + 48, 516 = 512 + 4: the multiples of 256 pass the shift whole), so that vectorised
// loops can use 16-bit lanes. Gives exactly YuvToRgb's results.
inline void YuvToRgbNarrow(uint8_t y, uint8_t u, uint8_t v, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int16_t c = static_cast<int16_t>(y - 16), d = static_cast<int16_t>(u - 128),
                  e = static_cast<int16_t>(v - 128);
    const int16_t c42 = static_cast<int16_t>(42 * c + 128);
    const int16_t rr = static_cast<int16_t>(c + e + (static_cast<int16_t>(c42 + 153 * e) >> 8));
    const int16_t gg =
        static_cast<int16_t>(c - e + (static_cast<int16_t>(c42 - 100 * d + 48 * e) >> 8));
    const int16_t bb = static_cast<int16_t>(c + 2 * d + (static_cast<int16_t>(c42 + 4 * d) >> 8));
    r = static_cast<uint8_t>(rr < 0 ? 0 : (rr > 255 ? 255 : rr));
    g = static_cast<uint8_t>(gg < 0 ? 0 : (gg > 255 ? 255 : gg));
    b = static_cast<uint8_t>(bb < 0 ? 0 : (bb > 255 ? 255 : bb));
}

}  // namespace zorvik
