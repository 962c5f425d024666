#include "zorvik/pipeline/filters/invert.h"

#include "frame/kernel_variants.h"

namespace zorvik {

namespace {

// Blocks of 128 bytes (several vectors per turn of the loop, whatever the variant's width), so
// that the loop's own overhead and the place of its branch are a small share of each turn.
constexpr size_t kBlock = 128;

ZORVIK_KERNEL_BODY void InvertBytes(uint8_t* __restrict bytes, size_t count) {
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        uint8_t* block = bytes + i;
        for (size_t k = 0; k < kBlock; ++k) {
            block[k] = static_cast<uint8_t>(255 - block[k]);
        }
    }
    for (; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(255 - bytes[i]);
    }
}

// A packed frame is one run of bytes; padded rows are taken one by one.
ZORVIK_KERNEL_BODY void InvertRows(FrameView image) {
    if (image.IsPacked()) {
        InvertBytes(image.data, image.Length());
        return;
    }
    for (uint32_t plane = 0; plane < image.Planes(); ++plane) {
        for (uint32_t y = 0; y < image.PlaneRows(plane); ++y) {
            InvertBytes(image.PlaneRow(plane, y), image.PlaneRowBytes(plane));
        }
    }
}

constinit CKernelTable kInvert = BaselineAndAvx2<InvertRows>("Invert");

}  // namespace

void Invert(FrameView image) {
    kInvert.Chosen()(image);
}

void InvertReference(FrameView image) {
    for (uint32_t plane = 0; plane < image.Planes(); ++plane) {
        for (uint32_t y = 0; y < image.PlaneRows(plane); ++y) {
            uint8_t* row = image.PlaneRow(plane, y);
            for (uint32_t i = 0; i < image.PlaneRowBytes(plane); ++i) {
                row[i] = static_cast<uint8_t>(255 - row[i]);
            }
        }
    }
}

KernelDescription InvertKernel() {
    return kInvert.Describe();
}

}  // namespace zorvik
