// Invert: every byte of the frame (all layouts, all planes) becomes 255 - byte.
#pragma once

#include "frame/frame_view.h"
#include "frame/kernel_variants.h"

namespace zorvik {

void Invert(FrameView image);

// The plain form, byte by byte: the reference every variant must match byte for byte.
void InvertReference(FrameView image);

// The variants of Invert and the one in force.
KernelDescription InvertKernel();

}  // namespace zorvik
