// ZoomCrop: scales the part `zoom` (left, top, right, bottom in pixels) of the source up to the
// whole frame with bilinear interpolation in 12.20 fixed point. A zoom wider than 0.999 of the
// frame, one that does not lie inside the frame, or a frame of another layout is copied unchanged.
#pragma once

#include <vector>

#include "frame/frame_view.h"
#include "frame/kernel_variants.h"
#include "zorvik/pipeline/tracker/tracker_rects.h"

namespace zorvik {

// The horizontal taps of one plane: per output sample its two source samples and the 20-bit
// fraction, and per group of eight outputs the first source and byte-shuffle masks.
struct ZoomColumnTable {
    std::vector<uint32_t> left, right;
    std::vector<int32_t> fraction;
    std::vector<uint32_t> base;
    std::vector<uint64_t> leftMask, rightMask;
    bool shuffles = false;  // every group spans at most sixteen source samples
};

// Column tables and working rows kept between frames.
struct ZoomCropState {
    ZoomColumnTable luma;      // layout 0: every byte of a row; layout 1: the Y plane
    ZoomColumnTable chroma;    // layout 1: the U and V planes
    std::vector<uint8_t> row;  // the vertically interpolated source row
};

// The source's rows may be padded; the destination is a packed frame of the same format.
void ZoomCrop(ConstFrameView source, uint8_t* destination, const RectD& zoom, ZoomCropState& state);

// Whether ZoomCrop samples `zoom` of a frame of `format` (else it copies the frame unchanged).
bool ZoomCropSamples(const FrameFormat& format, const RectD& zoom);

// The plain form, sample by sample: the reference every variant must match byte for byte.
void ZoomCropReference(ConstFrameView source, uint8_t* destination, const RectD& zoom);

// The variants of ZoomCrop (the AVX2 one takes its horizontal pass through byte shuffles) and the
// one in force.
KernelDescription ZoomCropKernel();

}  // namespace zorvik
