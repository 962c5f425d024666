#include "zorvik/pipeline/filters/edge_detect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/kernel_variants.h"
#include "frame/pixel.h"
#include "zorvik/pipeline/filters/byte_table.h"

namespace zorvik {

namespace {

// The fast form works in place one row at a time: the original of the row above and of the
// current row are kept in two row copies, the row below is still untouched in the image. Samples
// whose horizontal neighbour lies across a row end are border pixels, which end up black anyway.

// Byte arithmetic that vectorises in byte lanes: |a - b| as max - min, and the sum capped at 255
// as min(a, 255 - b) + b.
inline uint8_t AbsoluteDifference(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::max(a, b) - std::min(a, b));
}
inline uint8_t SaturatingAdd(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::min<uint8_t>(a, static_cast<uint8_t>(255 - b)) + b);
}
// min(255, |a - b| + |c - d|).
inline uint8_t Strength(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return SaturatingAdd(AbsoluteDifference(a, b), AbsoluteDifference(c, d));
}

// Layout 0, one row of `bytes` bytes: out = min(255, 2 (|right - left| + |below - above|)), which
// is the capped strength added to itself with the cap.
ZORVIK_KERNEL_BODY void GradientRowBgr(uint8_t* __restrict out, const uint8_t* __restrict above,
                                       const uint8_t* __restrict current,
                                       const uint8_t* __restrict below, uint32_t bytes) {
    for (size_t k = 3; k + 3 < bytes; ++k) {
        const uint8_t s = Strength(current[k + 3], current[k - 3], below[k], above[k]);
        out[k] = SaturatingAdd(s, s);
    }
}

// Layout 0, one row of edge strengths: out = min(255, |right - left| + |below - above|).
ZORVIK_KERNEL_BODY void StrengthRowBgr(uint8_t* __restrict out, const uint8_t* __restrict above,
                                       const uint8_t* __restrict current,
                                       const uint8_t* __restrict below, uint32_t bytes) {
    for (size_t k = 3; k + 3 < bytes; ++k) {
        out[k] = Strength(current[k + 3], current[k - 3], below[k], above[k]);
    }
}

// Layout 1 Y: out = min(235, 2 (|right - left| + |below - above|) + 16).
ZORVIK_KERNEL_BODY void GradientRowLuma(uint8_t* __restrict out, const uint8_t* __restrict above,
                                        const uint8_t* __restrict current,
                                        const uint8_t* __restrict below, uint32_t width) {
    for (size_t k = 1; k + 1 < width; ++k) {
        const int sum = std::abs(current[k + 1] - current[k - 1]) + std::abs(below[k] - above[k]);
        out[k] = static_cast<uint8_t>(std::min(235, 2 * sum + 16));
    }
}

// Layout 1 U or V: out = clamp(2 ((right - left) + (below - above)) + 128, 16, 240).
ZORVIK_KERNEL_BODY void GradientRowChroma(uint8_t* __restrict out, const uint8_t* __restrict above,
                                          const uint8_t* __restrict current,
                                          const uint8_t* __restrict below, uint32_t width) {
    for (size_t k = 1; k + 1 < width; ++k) {
        const int sum = (current[k + 1] - current[k - 1]) + (below[k] - above[k]);
        out[k] = static_cast<uint8_t>(std::clamp(2 * sum + 128, 16, 240));
    }
}

// A row kernel as GradientPlane calls it.
template <auto Gradient>
struct RowOf {
    ZORVIK_KERNEL_BODY void operator()(uint8_t* out, const uint8_t* above, const uint8_t* current,
                                       const uint8_t* below, uint32_t bytes) const {
        Gradient(out, above, current, below, bytes);
    }
};

// Layout 0 strengths, then the row's inner bytes through the strength table.
template <ByteLookup kLookup>
struct MappedStrengthRow {
    const ByteTable& table;
    ZORVIK_KERNEL_BODY void operator()(uint8_t* out, const uint8_t* above, const uint8_t* current,
                                       const uint8_t* below, uint32_t bytes) const {
        StrengthRowBgr(out, above, current, below, bytes);
        if (bytes > 6) {
            LookupBytes<kLookup>(out + 3, bytes - 6, table);
        }
    }
};

// Runs `kernel` over the inner rows of a plane of `rows` rows of `rowBytes` bytes (`stride` apart),
// in place, and sets the first and last row and the first and last `edgeBytes` of every row to
// `border`.
template <typename RowKernel>
ZORVIK_KERNEL_BODY void GradientPlane(uint8_t* plane, uint32_t rowBytes, uint32_t stride,
                                      uint32_t rows, uint32_t edgeBytes, uint8_t border,
                                      std::vector<uint8_t>& copies, RowKernel kernel) {
    auto row = [&](uint32_t y) { return plane + static_cast<size_t>(y) * stride; };
    if (rows < 3) {
        for (uint32_t y = 0; y < rows; ++y) {
            std::memset(row(y), border, rowBytes);
        }
        return;
    }
    copies.resize(2 * static_cast<size_t>(rowBytes));
    uint8_t* above = copies.data();
    uint8_t* current = above + rowBytes;
    std::memcpy(above, plane, rowBytes);
    for (uint32_t y = 1; y + 1 < rows; ++y) {
        std::memcpy(current, row(y), rowBytes);
        kernel(row(y), above, current, row(y + 1), rowBytes);
        std::memset(row(y), border, edgeBytes);
        std::memset(row(y) + rowBytes - edgeBytes, border, edgeBytes);
        std::swap(above, current);
    }
    std::memset(row(0), border, rowBytes);
    std::memset(row(rows - 1), border, rowBytes);
}

ZORVIK_KERNEL_BODY void EdgeDetectFast(FrameView image, EdgeDetectState& state) {
    const uint32_t w = image.Width(), h = image.Height();
    if (image.Layout() == kLayoutBgrBottomUp) {
        GradientPlane(image.data, 3 * w, image.Stride(), h, 3, 0, state.rows,
                      RowOf<GradientRowBgr>{});
    } else if (image.Layout() == kLayoutPlanar420) {
        GradientPlane(image.data, w, image.Stride(), h, 1, 16, state.rows,
                      RowOf<GradientRowLuma>{});
        for (uint32_t plane : {1u, 2u}) {
            GradientPlane(image.Plane(plane), w / 2, image.PlaneStride(plane), h / 2, 1, 128,
                          state.rows, RowOf<GradientRowChroma>{});
        }
    }
}

constinit CKernelTable kEdgeDetect = BaselineAndAvx2<EdgeDetectFast>("EdgeDetect");

template <ByteLookup kLookup>
ZORVIK_KERNEL_BODY void EdgeDetectMappedFast(FrameView image, EdgeDetectState& state,
                                             const ByteTable& strengths) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        GradientPlane(image.data, 3 * image.Width(), image.Stride(), image.Height(), 3,
                      strengths.map[0], state.rows, MappedStrengthRow<kLookup>{strengths});
    }
}

using EdgeDetectMappedFn = void(FrameView, EdgeDetectState&, const ByteTable&);
constinit CKernelTable<EdgeDetectMappedFn, 2> kEdgeDetectMapped(
    "EdgeDetectMapped",
    {{{kBaselineVariant, &CompiledFor<EdgeDetectMappedFast<ByteLookup::kPairs>>::Baseline},
      {kAvx2Variant, &CompiledFor<EdgeDetectMappedFast<ByteLookup::kAvx2>>::Avx2}}});

}  // namespace

void EdgeDetect(FrameView image, EdgeDetectState& state) {
    kEdgeDetect.Chosen()(image, state);
}

KernelDescription EdgeDetectKernel() {
    return kEdgeDetect.Describe();
}

void EdgeDetectMapped(FrameView image, EdgeDetectState& state, const ByteTable& strengths) {
    kEdgeDetectMapped.Chosen()(image, state, strengths);
}

KernelDescription EdgeDetectMappedKernel() {
    return kEdgeDetectMapped.Describe();
}

void EdgeDetectReference(FrameView image) {
    const uint32_t w = image.Width(), h = image.Height(), length = image.Length();
    std::vector<uint8_t> scratch(image.data, image.data + length);
    const uint8_t* img = image.data;
    if (image.Layout() == kLayoutBgrBottomUp) {
        const uint32_t row = 3 * w;
        for (uint32_t k = row; k < length - row; ++k) {
            const int sum =
                std::abs(img[k + 3] - img[k - 3]) + std::abs(img[k + row] - img[k - row]);
            scratch[k] = static_cast<uint8_t>(std::min(255, 2 * sum));
        }
    } else if (image.Layout() == kLayoutPlanar420) {
        for (uint32_t k = w; k < w * h - w; ++k) {
            const int sum = std::abs(img[k + 1] - img[k - 1]) + std::abs(img[k + w] - img[k - w]);
            scratch[k] = static_cast<uint8_t>(std::min(235, 2 * sum + 16));
        }
        const uint32_t half = w / 2, n = w * h / 4;
        for (uint32_t plane = 0; plane < 2; ++plane) {
            const uint32_t base = w * h + plane * n;
            const uint8_t* p = img + base;
            for (uint32_t k = half; k < n - half; ++k) {
                const int sum = (p[k + 1] - p[k - 1]) + (p[k + half] - p[k - half]);
                scratch[base + k] = static_cast<uint8_t>(std::clamp(2 * sum + 128, 16, 240));
            }
        }
    } else {
        return;
    }
    FrameView out{scratch.data(), image.format};
    for (uint32_t x = 0; x < w; ++x) {
        StorePixel(out, kColourBlack, x, 0);
        StorePixel(out, kColourBlack, x, h - 1);
    }
    for (uint32_t y = 0; y < h; ++y) {
        StorePixel(out, kColourBlack, 0, y);
        StorePixel(out, kColourBlack, w - 1, y);
    }
    std::memcpy(image.data, scratch.data(), length);
}

}  // namespace zorvik
