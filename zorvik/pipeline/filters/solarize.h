// Solarize: a fixed tone curve. Layout 0 maps every byte through the curve; layout 1 maps the R,
// G and B of each pixel (its Y with its block's U and V) and stores the new Y, the block's
// bottom-right pixel also storing the new U and V.
#pragma once

#include <array>
#include <cstdint>

#include "frame/frame_view.h"
#include "frame/kernel_variants.h"

namespace zorvik {

const std::array<uint8_t, 256>& SolarizeCurve();

void Solarize(FrameView image);
// Solarize followed by Invert in one pass, byte for byte the same.
void SolarizeThenInvert(FrameView image);

// The plain form, block by block: the reference every variant must match byte for byte.
void SolarizeReference(FrameView image);

// The variants of Solarize (the baseline looks bytes up in pairs, the AVX2 one takes 32 bytes at
// once through byte shuffles and 16 more beside them in pairs, the AVX-512 VBMI one 64 through
// byte permutes) and the one in force.
KernelDescription SolarizeKernel();

}  // namespace zorvik
