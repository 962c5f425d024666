/*
 * Converts whole pictures between planar 4:2:0 and bottom-up BGR, with two implementations of each
 * direction. The reference forms work pixel by pixel and define the result; the fast forms cut the
 * picture into vertical strips and pass row pieces through small kernels that share stack buffers.
 * The public entry points send sizes that do not split into chroma pairs to the reference, and all
 * others to the variant a kernel table has chosen. A change to a formula has to be made in both
 * forms, or they stop agreeing.
 */
#include "frame/layout_convert.h"

#include <algorithm>
#include <array>

#include "frame/bgr_planes.h"
#include "frame/kernel_variants.h"

namespace zorvik {

void Planar420ToBgrBottomUpReference(const uint8_t* planar, uint32_t length, uint32_t width,
                                     uint32_t height, uint8_t* bgr) {
    const uint8_t* yPlane = planar;
    // Dividing before multiplying puts the planes at whole sixths of the length: a 4x2 picture has
    // 12 bytes, so U starts at 8 and V at 10.
    const uint8_t* uPlane = planar + 4 * (length / 6);
    const uint8_t* vPlane = planar + 5 * (length / 6);
    const uint32_t halfWidth = width / 2;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* yRow = yPlane + static_cast<size_t>(y) * width;
        const uint8_t* uRow = uPlane + static_cast<size_t>(y / 2) * halfWidth;
        const uint8_t* vRow = vPlane + static_cast<size_t>(y / 2) * halfWidth;
        // Plane rows count from the top, BGR rows from the bottom: with height 4, y = 0 goes to
        // stored row 3. Rows are packed without padding, so the stride is exactly width * 3.
        uint8_t* out = bgr + static_cast<size_t>(height - 1 - y) * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            int r, g, b;
            YuvToRgb(yRow[x], uRow[x / 2], vRow[x / 2], r, g, b);
            out[3 * x + 0] = static_cast<uint8_t>(b);
            out[3 * x + 1] = static_cast<uint8_t>(g);
            out[3 * x + 2] = static_cast<uint8_t>(r);
        }
    }
}

void BgrBottomUpToPlanar420Reference(const uint8_t* bgr, uint32_t width, uint32_t height,
                                     uint8_t* planar) {
    uint8_t* yPlane = planar;
    uint8_t* uPlane = planar + static_cast<size_t>(width) * height;
    uint8_t* vPlane = uPlane + static_cast<size_t>(width) * height / 4;
    const uint32_t halfWidth = width / 2;
    for (uint32_t by = 0; by < height / 2; ++by) {
        for (uint32_t bx = 0; bx < halfWidth; ++bx) {
            int sumR = 0, sumG = 0, sumB = 0;
            for (uint32_t dy = 0; dy < 2; ++dy) {
                const uint32_t y = 2 * by + dy;  // plane row, counted from the picture's top
                const uint8_t* row = bgr + static_cast<size_t>(height - 1 - y) * width * 3;
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const uint32_t x = 2 * bx + dx;
                    const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
                    // The weights add up to 220, so white gives (220 * 255 + 128) >> 8 = 219 and
                    // luma 235, while black gives 16; no clamp is needed.
                    yPlane[static_cast<size_t>(y) * width + x] =
                        static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                    sumR += r;
                    sumG += g;
                    sumB += b;
                }
            }
            // The sums cover four pixels, so the shift is 10 instead of 8 and the rounding term
            // 512 instead of 128. The weights of each formula cancel for grey, which gives exactly
            // 128; four pure blue pixels give (112 * 1020 + 512) >> 10 = 112, so U = 240.
            uPlane[static_cast<size_t>(by) * halfWidth + bx] =
                static_cast<uint8_t>(((112 * sumB - 74 * sumG - 38 * sumR + 512) >> 10) + 128);
            vPlane[static_cast<size_t>(by) * halfWidth + bx] =
                static_cast<uint8_t>(((112 * sumR - 94 * sumG - 18 * sumB + 512) >> 10) + 128);
        }
    }
}

// The fast forms work on runs of up to kRun pixels of a row pair: chroma expanded to one sample
// per pixel, colour planes split apart, so that every loop is a plain, vectorisable one.
namespace {
// Has to stay even, so that each strip begins on a chroma sample and no 2x2 block is split between
// strips.
constexpr size_t kRun = 1024;

inline int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Fills 2 * pairs bytes of out, so 10, 20 becomes 10, 10, 20, 20. The buffers must not overlap, as
// __restrict promises.
ZORVIK_KERNEL_BODY void ExpandChroma(uint8_t* __restrict out, const uint8_t* __restrict in,
                                     size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        out[2 * p] = in[p];
        out[2 * p + 1] = in[p];
    }
}

ZORVIK_KERNEL_BODY void YuvRowToBgr(uint8_t* __restrict bgr, const uint8_t* __restrict y,
                                    const uint8_t* __restrict u, const uint8_t* __restrict v,
                                    size_t count) {
    for (size_t x = 0; x < count; ++x) {
        YuvToRgbNarrow(y[x], u[x], v[x], bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
    }
}

ZORVIK_KERNEL_BODY void LumaRow(uint8_t* __restrict y, const uint8_t* __restrict b,
                                const uint8_t* __restrict g, const uint8_t* __restrict r,
                                size_t count) {
    for (size_t x = 0; x < count; ++x) {
        // At most 220 * 255 + 128: sixteen unsigned bits hold it.
        const uint16_t sum = static_cast<uint16_t>(66 * r[x] + 129 * g[x] + 25 * b[x] + 128);
        y[x] = static_cast<uint8_t>((sum >> 8) + 16);
    }
}

// U and V of each 2x2 block from the split planes of its two rows.
ZORVIK_KERNEL_BODY void ChromaRow(uint8_t* __restrict u, uint8_t* __restrict v,
                                  const uint8_t* __restrict b0, const uint8_t* __restrict g0,
                                  const uint8_t* __restrict r0, const uint8_t* __restrict b1,
                                  const uint8_t* __restrict g1, const uint8_t* __restrict r1,
                                  size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        // A sum reaches 4 * 255 = 1020, and 112 * 1020 = 114240 does not fit 16 bits, hence int
        // here, unlike in LumaRow.
        const int sb = b0[2 * p] + b0[2 * p + 1] + b1[2 * p] + b1[2 * p + 1];
        const int sg = g0[2 * p] + g0[2 * p + 1] + g1[2 * p] + g1[2 * p + 1];
        const int sr = r0[2 * p] + r0[2 * p + 1] + r1[2 * p] + r1[2 * p + 1];
        u[p] = static_cast<uint8_t>(((112 * sb - 74 * sg - 38 * sr + 512) >> 10) + 128);
        v[p] = static_cast<uint8_t>(((112 * sr - 94 * sg - 18 * sb + 512) >> 10) + 128);
    }
}
// Needs an even width: chroma is expanded for count / 2 pairs, so a last odd pixel would find no
// sample of its own in u and v.
ZORVIK_KERNEL_BODY void Planar420ToBgrFast(const uint8_t* planar, uint32_t length, uint32_t width,
                                           uint32_t height, uint8_t* bgr) {
    const uint8_t* uPlane = planar + 4 * static_cast<size_t>(length / 6);
    const uint8_t* vPlane = planar + 5 * static_cast<size_t>(length / 6);
    const size_t halfWidth = width / 2;
    std::array<uint8_t, kRun> u, v;
    // A width of 2560 is handled as strips of 1024, 1024 and 512 columns, each over the full
    // height.
    for (size_t start = 0; start < width; start += kRun) {
        const size_t count = std::min<size_t>(kRun, width - start);
        for (size_t y = 0; y < height; ++y) {
            // Only even rows load chroma; the odd row below reuses u and v, so rows have to be
            // visited in ascending order within a strip.
            if (y % 2 == 0) {
                ExpandChroma(u.data(), uPlane + (y / 2) * halfWidth + start / 2, count / 2);
                ExpandChroma(v.data(), vPlane + (y / 2) * halfWidth + start / 2, count / 2);
            }
            YuvRowToBgr(bgr + ((height - 1 - y) * width + start) * 3, planar + y * width + start,
                        u.data(), v.data(), count);
        }
    }
}

ZORVIK_KERNEL_BODY void BgrToPlanar420Fast(const uint8_t* bgr, uint32_t width, uint32_t height,
                                           uint8_t* planar) {
    uint8_t* yPlane = planar;
    uint8_t* uPlane = planar + static_cast<size_t>(width) * height;
    uint8_t* vPlane = uPlane + static_cast<size_t>(width) * height / 4;
    const size_t halfWidth = width / 2;
    std::array<std::array<uint8_t, kRun>, 6> split;  // b, g, r of the top row, then the bottom
    for (size_t start = 0; start < width; start += kRun) {
        const size_t count = std::min<size_t>(kRun, width - start);
        for (size_t by = 0; by < height / 2; ++by) {
            for (size_t dy = 0; dy < 2; ++dy) {
                const size_t y = 2 * by + dy;  // plane row, counted from the picture's top
                uint8_t* b = split[3 * dy].data();
                uint8_t* g = split[3 * dy + 1].data();
                uint8_t* r = split[3 * dy + 2].data();
                SplitBgr(b, g, r, bgr + ((height - 1 - y) * width + start) * 3, count);
                LumaRow(yPlane + y * width + start, b, g, r, count);
            }
            // Runs only after both rows are split, because each block adds pixels from all six
            // planes.
            ChromaRow(uPlane + by * halfWidth + start / 2, vPlane + by * halfWidth + start / 2,
                      split[0].data(), split[1].data(), split[2].data(), split[3].data(),
                      split[4].data(), split[5].data(), count / 2);
        }
    }
}

// Constant initialisation makes the tables ready before any dynamic initialiser runs, so a static
// object's constructor can already convert pictures.
constinit CKernelTable kPlanar420ToBgr = BaselineAndAvx2<Planar420ToBgrFast>("Planar420ToBgr");
constinit CKernelTable kBgrToPlanar420 = BaselineAndAvx2<BgrToPlanar420Fast>("BgrToPlanar420");

}  // namespace

void Planar420ToBgrBottomUp(const uint8_t* planar, uint32_t length, uint32_t width, uint32_t height,
                            uint8_t* bgr) {
    if (width % 2 != 0) {
        Planar420ToBgrBottomUpReference(planar, length, width, height, bgr);
        return;
    }
    kPlanar420ToBgr.Chosen()(planar, length, width, height, bgr);
}

void BgrBottomUpToPlanar420(const uint8_t* bgr, uint32_t width, uint32_t height, uint8_t* planar) {
    // The fast form builds chroma from whole 2x2 blocks, so both dimensions have to be even for
    // it.
    if (width % 2 != 0 || height % 2 != 0) {
        BgrBottomUpToPlanar420Reference(bgr, width, height, planar);
        return;
    }
    kBgrToPlanar420.Chosen()(bgr, width, height, planar);
}

KernelDescription Planar420ToBgrKernel() {
    return kPlanar420ToBgr.Describe();
}

KernelDescription BgrToPlanar420Kernel() {
    return kBgrToPlanar420.Describe();
}

}  // namespace zorvik
