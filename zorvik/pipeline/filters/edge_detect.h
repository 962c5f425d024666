// EdgeDetect: the sum of the absolute horizontal and vertical differences of each sample's two
// neighbours, doubled. Layout 0 treats every colour byte alike (neighbours 3 bytes and one row
// away); layout 1 works on Y (16..235, black 16) and gives signed chroma gradients around 128. The
// border pixels of the frame become black.
#pragma once

#include <vector>

#include "frame/frame_view.h"
#include "frame/kernel_variants.h"
#include "zorvik/pipeline/filters/byte_table.h"

namespace zorvik {

// Row copies kept between frames.
struct EdgeDetectState {
    std::vector<uint8_t> rows;
};

void EdgeDetect(FrameView image, EdgeDetectState& state);

// The plain form (a whole scratch frame, borders through StorePixel): the reference every variant
// must match byte for byte. It works on packed frames only (the differences run across row ends).
void EdgeDetectReference(FrameView image);

// The variants of EdgeDetect and the one in force.
KernelDescription EdgeDetectKernel();

// Layout 0 frames only (others are left as they are): EdgeDetect with every byte taken from
// `strengths` at its edge strength min(255, |right - left| + |below - above|) in place of the
// doubled strength, the border bytes being entry 0. A table whose entry s is M(min(255, 2 s))
// gives EdgeDetect followed by the byte map M in one pass; such a table's upper half is one value,
// which the AVX2 variant's lookup relies on.
void EdgeDetectMapped(FrameView image, EdgeDetectState& state, const ByteTable& strengths);

// The variants of EdgeDetectMapped and the one in force.
KernelDescription EdgeDetectMappedKernel();

}  // namespace zorvik
