#include "zorvik/pipeline/filters/invert.h"

#include "zorvik/pipeline/filters/kernel_attributes.h"

namespace {
ZORVIK_VECTOR_KERNEL void InvertBytes(uint8_t* __restrict bytes, uint32_t count) {
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(255 - bytes[i]);
    }
}
}  // namespace

void Invert(FrameView image) {
    InvertBytes(image.data, image.Length());
}
