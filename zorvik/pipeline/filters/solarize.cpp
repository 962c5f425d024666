#include "zorvik/pipeline/filters/solarize.h"

#include <algorithm>

#include "zorvik/pipeline/filters/kernel_attributes.h"
#include "zorvik/pipeline/layout_convert.h"
#include "zorvik/pipeline/pixel.h"

namespace {
constexpr std::array<uint8_t, 256> kCurve = {
    229, 224, 221, 216, 209, 208, 198, 195, 192, 188, 184, 180, 176, 171, 166, 160,  //
    155, 149, 153, 148, 142, 136, 130, 133, 127, 121, 115, 118, 112, 106, 109, 103,  //
    97,  90,  94,  88,  82,  85,  79,  73,  76,  70,  65,  68,  63,  58,  53,  55,   //
    51,  46,  49,  44,  41,  43,  39,  36,  33,  35,  32,  30,  28,  29,  28,  27,   //
    26,  27,  26,  26,  27,  28,  29,  30,  29,  30,  31,  32,  35,  36,  37,  38,   //
    39,  42,  42,  43,  46,  46,  49,  52,  52,  55,  57,  60,  60,  63,  66,  67,   //
    70,  73,  74,  78,  79,  80,  84,  85,  87,  88,  93,  95,  97,  99,  101, 103,  //
    105, 103, 106, 108, 111, 114, 117, 115, 118, 121, 120, 122, 124, 125, 127, 128,  //
    129, 129, 130, 130, 130, 131, 130, 130, 130, 129, 130, 129, 128, 127, 127, 126,  //
    124, 123, 122, 120, 119, 118, 116, 114, 113, 111, 109, 108, 106, 104, 102, 101,  //
    99,  97,  95,  94,  92,  90,  89,  90,  89,  87,  86,  85,  83,  82,  81,  80,   //
    79,  79,  78,  78,  77,  77,  77,  77,  77,  78,  78,  79,  79,  81,  82,  83,   //
    82,  84,  86,  88,  90,  93,  91,  94,  97,  100, 98,  101, 105, 108, 106, 110,  //
    114, 118, 116, 120, 124, 122, 126, 130, 135, 132, 137, 142, 146, 144, 148, 153,  //
    150, 155, 160, 165, 162, 167, 171, 176, 181, 178, 182, 187, 191, 195, 192, 196,  //
    200, 204, 208, 212, 215, 218, 221, 224, 227, 229, 236, 238, 243, 244, 248, 253,
};

// A byte table lookup is fastest as a plain scalar loop: vectorised, it becomes gathers.
__attribute__((optimize("no-tree-vectorize"))) void SolarizeBytes(uint8_t* __restrict bytes,
                                                                  size_t count) {
    const uint8_t* curve = kCurve.data();
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = curve[bytes[i]];
    }
}

// The new Y of one sample (and the new U and V, for the block's last sample).
Yuv SolarizeSample(uint8_t y, uint8_t u, uint8_t v) {
    int r, g, b;
    YuvToRgb(y, u, v, r, g, b);
    return RgbToYuv(kCurve[r], kCurve[g], kCurve[b]);
}

void SolarizePlanarReference(FrameView image) {
    const uint32_t w = image.Width(), halfW = w / 2, blockRows = image.Height() / 2;
    uint8_t* uPlane = image.UPlane();
    uint8_t* vPlane = image.VPlane();
    for (uint32_t r = 0; r < blockRows; ++r) {
        uint8_t* top = image.data + static_cast<size_t>(2 * r) * w;
        uint8_t* bottom = top + w;
        uint8_t* uRow = uPlane + static_cast<size_t>(r) * halfW;
        uint8_t* vRow = vPlane + static_cast<size_t>(r) * halfW;
        for (uint32_t c = 0; c < halfW; ++c) {
            // Every sample uses the block's chroma as it stood; the last one replaces it.
            const uint8_t u = uRow[c], v = vRow[c];
            top[2 * c] = SolarizeSample(top[2 * c], u, v).y;
            top[2 * c + 1] = SolarizeSample(top[2 * c + 1], u, v).y;
            bottom[2 * c] = SolarizeSample(bottom[2 * c], u, v).y;
            const Yuv last = SolarizeSample(bottom[2 * c + 1], u, v);
            bottom[2 * c + 1] = last.y;
            uRow[c] = last.u;
            vRow[c] = last.v;
        }
    }
}
// ---- The fast form of layout 1: rows with the chroma expanded to one sample per pixel ----

constexpr std::array<int32_t, 256> WidenCurve() {
    std::array<int32_t, 256> wide{};
    for (size_t i = 0; i < 256; ++i) {
        wide[i] = kCurve[i];
    }
    return wide;
}
constexpr std::array<int32_t, 256> kWideCurve = WidenCurve();  // 32-bit entries gather well

inline int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The curve applied to the RGB of (y, u, v): the new R, G and B.
inline void CurvedRgb(int y, int u, int v, int& r, int& g, int& b) {
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    r = kWideCurve[Clamp255((c + 409 * e + 128) >> 8)];
    g = kWideCurve[Clamp255((c - 100 * d - 208 * e + 128) >> 8)];
    b = kWideCurve[Clamp255((c + 516 * d + 128) >> 8)];
}

ZORVIK_VECTOR_KERNEL void ExpandChroma(uint8_t* __restrict out, const uint8_t* __restrict in,
                                       size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        out[2 * p] = in[p];
        out[2 * p + 1] = in[p];
    }
}

ZORVIK_VECTOR_KERNEL void SolarizeLumaRow(uint8_t* __restrict y, const uint8_t* __restrict u,
                                          const uint8_t* __restrict v, size_t count) {
    for (size_t x = 0; x < count; ++x) {
        int r, g, b;
        CurvedRgb(y[x], u[x], v[x], r, g, b);
        y[x] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    }
}

// The new chroma of each block from its bottom-right sample (odd samples of the bottom row).
ZORVIK_VECTOR_KERNEL void SolarizeChromaRow(uint8_t* __restrict u, uint8_t* __restrict v,
                                            const uint8_t* __restrict bottom, size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        int r, g, b;
        CurvedRgb(bottom[2 * p + 1], u[p], v[p], r, g, b);
        u[p] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[p] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}

void SolarizePlanar(FrameView image) {
    constexpr size_t kRun = 1024;
    const size_t w = image.Width(), halfW = w / 2, blockRows = image.Height() / 2;
    std::array<uint8_t, kRun> u, v;
    for (size_t start = 0; start < w; start += kRun) {
        const size_t count = std::min(kRun, w - start);
        for (size_t r = 0; r < blockRows; ++r) {
            uint8_t* top = image.data + 2 * r * w + start;
            uint8_t* bottom = top + w;
            uint8_t* uRow = image.UPlane() + r * halfW + start / 2;
            uint8_t* vRow = image.VPlane() + r * halfW + start / 2;
            // All four samples use the block's chroma as it stood; then the last one replaces it.
            ExpandChroma(u.data(), uRow, count / 2);
            ExpandChroma(v.data(), vRow, count / 2);
            SolarizeChromaRow(uRow, vRow, bottom, count / 2);
            SolarizeLumaRow(top, u.data(), v.data(), count);
            SolarizeLumaRow(bottom, u.data(), v.data(), count);
        }
    }
}
}  // namespace

const std::array<uint8_t, 256>& SolarizeCurve() {
    return kCurve;
}

void Solarize(FrameView image) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        SolarizeBytes(image.data, image.Length());
    } else if (image.Layout() == kLayoutPlanar420) {
        SolarizePlanar(image);
    }
}

void SolarizeReference(FrameView image) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        SolarizeBytes(image.data, image.Length());
    } else if (image.Layout() == kLayoutPlanar420) {
        SolarizePlanarReference(image);
    }
}
