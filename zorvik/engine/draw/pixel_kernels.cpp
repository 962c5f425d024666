#include "zorvik/engine/draw/pixel_kernels.h"

#include "frame/kernel_attributes.h"

#include <algorithm>
#include <cstring>

namespace zorvik {

namespace {
constexpr size_t kChunk = 32;

inline uint8_t Clamp255(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

inline uint32_t DivideBy255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}
}  // namespace

ZORVIK_VECTOR_KERNEL void BgrToRgb32(uint32_t* __restrict out, const uint8_t* __restrict bgr,
                                     size_t count) {
    if (count == 0) {
        return;
    }
    // Four-byte loads; the last pixel is read byte-wise so nothing past the row is touched.
    for (size_t x = 0; x + 1 < count; ++x) {
        uint32_t p;
        std::memcpy(&p, bgr + 3 * x, 4);
        out[x] = p | 0xff000000u;
    }
    const uint8_t* last = bgr + 3 * (count - 1);
    out[count - 1] = 0xff000000u | (uint32_t{last[2]} << 16) | (uint32_t{last[1]} << 8) | last[0];
}

ZORVIK_VECTOR_KERNEL void Rgb32ToBgr(uint8_t* __restrict bgr, const uint32_t* __restrict in,
                                     size_t count) {
    if (count == 0) {
        return;
    }
    // Four-byte stores, each overlapping the next pixel's first byte, which that pixel rewrites.
    for (size_t x = 0; x + 1 < count; ++x) {
        std::memcpy(bgr + 3 * x, &in[x], 4);
    }
    std::memcpy(bgr + 3 * (count - 1), &in[count - 1], 3);
}

ZORVIK_VECTOR_KERNEL void PlanarChromaTerms(int32_t* __restrict terms, const uint8_t* __restrict u,
                                            const uint8_t* __restrict v, size_t width) {
    int32_t* red = terms;
    int32_t* green = terms + width;
    int32_t* blue = terms + 2 * width;
    for (size_t x = 0; x < width; ++x) {
        const int32_t d = u[x / 2] - 128, e = v[x / 2] - 128;
        red[x] = 409 * e + 128;
        green[x] = -100 * d - 208 * e + 128;
        blue[x] = 516 * d + 128;
    }
}

ZORVIK_VECTOR_KERNEL void PlanarRowToRgb32(uint32_t* __restrict out, const uint8_t* __restrict y,
                                           const int32_t* __restrict terms, size_t width) {
    const int32_t* red = terms;
    const int32_t* green = terms + width;
    const int32_t* blue = terms + 2 * width;
    auto one = [&](size_t k) {
        const int32_t c = 298 * (y[k] - 16);
        return 0xff000000u | (uint32_t{Clamp255((c + red[k]) >> 8)} << 16) |
               (uint32_t{Clamp255((c + green[k]) >> 8)} << 8) | Clamp255((c + blue[k]) >> 8);
    };
    size_t x = 0;
    for (; x + kChunk <= width; x += kChunk) {
        for (size_t k = x; k < x + kChunk; ++k) {
            out[k] = one(k);
        }
    }
    for (; x < width; ++x) {
        out[x] = one(x);
    }
}

ZORVIK_VECTOR_KERNEL void Rgb32ToLuma(uint8_t* __restrict luma, const uint32_t* __restrict in,
                                      size_t count) {
    auto one = [](uint32_t p) {
        const int32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    };
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            luma[k] = one(in[k]);
        }
    }
    for (; i < count; ++i) {
        luma[i] = one(in[i]);
    }
}

ZORVIK_VECTOR_KERNEL void RangeDistance(uint8_t* __restrict distance,
                                        const uint8_t* __restrict pixels,
                                        const uint8_t* __restrict minimum,
                                        const uint8_t* __restrict maximum, size_t count) {
    auto one = [](uint8_t p, uint8_t low, uint8_t high) {
        const uint8_t above = p > high ? static_cast<uint8_t>(p - high) : 0;
        const uint8_t below = low > p ? static_cast<uint8_t>(low - p) : 0;
        return static_cast<uint8_t>(above | below);  // at most one is nonzero
    };
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            distance[k] = one(pixels[k], minimum[k], maximum[k]);
        }
    }
    for (; i < count; ++i) {
        distance[i] = one(pixels[i], minimum[i], maximum[i]);
    }
}

ZORVIK_VECTOR_KERNEL void WidenRange(uint8_t* __restrict minimum, uint8_t* __restrict maximum,
                                     const uint8_t* __restrict pixels, size_t count) {
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            minimum[k] = std::min(minimum[k], pixels[k]);
            maximum[k] = std::max(maximum[k], pixels[k]);
        }
    }
    for (; i < count; ++i) {
        minimum[i] = std::min(minimum[i], pixels[i]);
        maximum[i] = std::max(maximum[i], pixels[i]);
    }
}

ZORVIK_VECTOR_KERNEL void Premultiply(uint32_t* __restrict out, const uint32_t* __restrict colour,
                                      const uint8_t* __restrict alpha, size_t count) {
    auto one = [](uint32_t p, uint32_t a) {
        const uint32_t r = DivideBy255(((p >> 16) & 0xff) * a);
        const uint32_t g = DivideBy255(((p >> 8) & 0xff) * a);
        const uint32_t b = DivideBy255((p & 0xff) * a);
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            out[k] = one(colour[k], alpha[k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = one(colour[i], alpha[i]);
    }
}

ZORVIK_VECTOR_KERNEL void RasterSourceOverRow(uint32_t* __restrict out,
                                              const uint32_t* __restrict source, size_t count) {
    size_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        for (size_t k = i; k < i + kChunk; ++k) {
            out[k] = RasterSourceOver(source[k], out[k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = RasterSourceOver(source[i], out[i]);
    }
}

}  // namespace zorvik
