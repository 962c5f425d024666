#include "zorvik/pipeline/filters/solarize.h"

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

void SolarizeBytes(uint8_t* __restrict bytes, uint32_t count) {
    const uint8_t* curve = kCurve.data();
    for (uint32_t i = 0; i < count; ++i) {
        bytes[i] = curve[bytes[i]];
    }
}

// The new Y of one sample (and the new U and V, for the block's last sample).
Yuv SolarizeSample(uint8_t y, uint8_t u, uint8_t v) {
    int r, g, b;
    YuvToRgb(y, u, v, r, g, b);
    return RgbToYuv(kCurve[r], kCurve[g], kCurve[b]);
}

void SolarizePlanar(FrameView image) {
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
