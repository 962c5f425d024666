// Rows of 24-bit BGR pixels split into three planes and merged back: the kernels that work on one
// channel at a time (zoom, layout conversion) vectorise far better over planes. Kernel bodies,
// compiled into each variant of the kernels that use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_variants.h"

namespace zorvik {

ZORVIK_KERNEL_BODY void SplitBgr(uint8_t* __restrict b, uint8_t* __restrict g,
                                 uint8_t* __restrict r, const uint8_t* __restrict bgr,
                                 size_t count) {
    for (size_t x = 0; x < count; ++x) {
        b[x] = bgr[3 * x];
        g[x] = bgr[3 * x + 1];
        r[x] = bgr[3 * x + 2];
    }
}

ZORVIK_KERNEL_BODY void MergeBgr(uint8_t* __restrict bgr, const uint8_t* __restrict b,
                                 const uint8_t* __restrict g, const uint8_t* __restrict r,
                                 size_t count) {
    for (size_t x = 0; x < count; ++x) {
        bgr[3 * x] = b[x];
        bgr[3 * x + 1] = g[x];
        bgr[3 * x + 2] = r[x];
    }
}

}  // namespace zorvik
