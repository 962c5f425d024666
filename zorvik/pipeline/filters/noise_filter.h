// NoiseFilter: a motion-adaptive recursive (temporal) filter. Each picture element is blended into
// an accumulated frame with a weight that grows with the element's recent brightness change: 50/256
// for a still element, the whole new value for one that moves.
#pragma once

#include <vector>

#include "common/byte_buffer.h"
#include "common/ref_object.h"
#include "frame/frame_view.h"
#include "frame/kernel_variants.h"

namespace zorvik {

struct NoiseState {
    CRefPtr<CByteBuffer> accumulated;  // the filtered frame, frame length bytes
    CRefPtr<CByteBuffer> average;      // last brightness per element, width x height bytes
    CRefPtr<CByteBuffer> motion;       // decaying brightness change per element, width x height
    // Working rows of the fast form.
    std::vector<uint16_t> sums;
    std::vector<uint16_t> window;
    std::vector<uint16_t> weights;
    std::vector<uint8_t> keep;
};

// Filters `in` into `out` (both packed, frame length bytes: the filter runs over the payload as
// one sequence of elements); `out` may be `in.data` itself, to filter the frame in place. With
// `showMotion` the elements show their blend weight as grey instead.
void NoiseFilter(uint8_t* out, ConstFrameView in, NoiseState& state, bool showMotion);

// The plain form, element by element: the reference every variant must match byte for byte.
void NoiseFilterReference(uint8_t* out, ConstFrameView in, NoiseState& state, bool showMotion);

// The variants of NoiseFilter and the one in force.
KernelDescription NoiseFilterKernel();

}  // namespace zorvik
