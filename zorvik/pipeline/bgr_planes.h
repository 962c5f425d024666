// Rows of 24-bit BGR pixels split into three planes and merged back: the kernels that work on one
// channel at a time (zoom, layout conversion) vectorise far better over planes.
#pragma once

#include <cstddef>
#include <cstdint>

void SplitBgr(uint8_t* __restrict b, uint8_t* __restrict g, uint8_t* __restrict r,
              const uint8_t* __restrict bgr, size_t count);
void MergeBgr(uint8_t* __restrict bgr, const uint8_t* __restrict b, const uint8_t* __restrict g,
              const uint8_t* __restrict r, size_t count);
