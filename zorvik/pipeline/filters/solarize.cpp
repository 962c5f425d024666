#include "zorvik/pipeline/filters/solarize.h"

#include <algorithm>

#include "frame/kernel_variants.h"
#include "frame/layout_convert.h"
#include "frame/pixel.h"
#include "zorvik/pipeline/filters/byte_table.h"

namespace zorvik {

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

// The tables of the curve, and of the curve followed by Invert (layout 0), built at first use.
const ByteTable& CurveTable() {
    static const ByteTable table = MakeByteTable(kCurve);
    return table;
}
constexpr std::array<uint8_t, 256> InvertedCurve() {
    std::array<uint8_t, 256> map{};
    for (size_t i = 0; i < 256; ++i) {
        map[i] = static_cast<uint8_t>(255 - kCurve[i]);
    }
    return map;
}
const ByteTable& InvertedCurveTable() {
    static const ByteTable table = MakeByteTable(InvertedCurve());
    return table;
}

// The new Y of one sample (and the new U and V, for the block's last sample).
Yuv SolarizeSample(uint8_t y, uint8_t u, uint8_t v) {
    int r, g, b;
    YuvToRgb(y, u, v, r, g, b);
    return RgbToYuv(kCurve[r], kCurve[g], kCurve[b]);
}

void SolarizePlanarReference(FrameView image) {
    const uint32_t halfW = image.Width() / 2, blockRows = image.Height() / 2;
    for (uint32_t r = 0; r < blockRows; ++r) {
        uint8_t* top = image.Row(2 * r);
        uint8_t* bottom = image.Row(2 * r + 1);
        uint8_t* uRow = image.PlaneRow(1, r);
        uint8_t* vRow = image.PlaneRow(2, r);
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
// ---- The fast form of layout 1: per row the RGB planes of the pixels (chroma expanded to one
// sample per pixel), the curve over them as bytes, and the new samples from the curved planes ----

constexpr size_t kRun = 1024;

ZORVIK_KERNEL_BODY void ExpandChroma(uint8_t* __restrict out, const uint8_t* __restrict in,
                                     size_t pairs) {
    for (size_t p = 0; p < pairs; ++p) {
        out[2 * p] = in[p];
        out[2 * p + 1] = in[p];
    }
}

// rgb holds the R plane, then G, then B, each kRun long.
ZORVIK_KERNEL_BODY void RgbPlanes(uint8_t* __restrict rgb, const uint8_t* __restrict y,
                                  const uint8_t* __restrict u, const uint8_t* __restrict v,
                                  size_t count) {
    for (size_t x = 0; x < count; ++x) {
        YuvToRgbNarrow(y[x], u[x], v[x], rgb[x], rgb[kRun + x], rgb[2 * kRun + x]);
    }
}

// `flip` is 0, or 255 for the samples as Invert leaves them (255 - s is 255 ^ s).
ZORVIK_KERNEL_BODY void LumaFromRgb(uint8_t* __restrict y, const uint8_t* __restrict rgb,
                                    size_t count, uint8_t flip) {
    for (size_t x = 0; x < count; ++x) {
        const uint16_t r = rgb[x], g = rgb[kRun + x], b = rgb[2 * kRun + x];
        y[x] = static_cast<uint8_t>(
            ((static_cast<uint16_t>(66 * r + 129 * g + 25 * b + 128) >> 8) + 16) ^ flip);
    }
}

// The new chroma of each block from the curved RGB of its bottom-right pixel.
ZORVIK_KERNEL_BODY void ChromaFromRgb(uint8_t* __restrict u, uint8_t* __restrict v,
                                      const uint8_t* __restrict rgb, size_t pairs, uint8_t flip) {
    for (size_t p = 0; p < pairs; ++p) {
        const int r = rgb[2 * p + 1], g = rgb[kRun + 2 * p + 1], b = rgb[2 * kRun + 2 * p + 1];
        u[p] = static_cast<uint8_t>((((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128) ^ flip);
        v[p] = static_cast<uint8_t>((((112 * r - 94 * g - 18 * b + 128) >> 8) + 128) ^ flip);
    }
}

template <ByteLookup kLookup>
ZORVIK_KERNEL_BODY void SolarizePlanar(FrameView image, uint8_t flip) {
    const size_t w = image.Width(), blockRows = image.Height() / 2;
    const ByteTable& curve = CurveTable();
    std::array<uint8_t, kRun> u, v;
    std::array<uint8_t, 3 * kRun> rgb;
    for (size_t start = 0; start < w; start += kRun) {
        const size_t count = std::min(kRun, w - start);
        for (uint32_t r = 0; r < blockRows; ++r) {
            uint8_t* top = image.Row(2 * r) + start;
            uint8_t* bottom = image.Row(2 * r + 1) + start;
            uint8_t* uRow = image.PlaneRow(1, r) + start / 2;
            uint8_t* vRow = image.PlaneRow(2, r) + start / 2;
            // All four samples use the block's chroma as it stood; the last one replaces it.
            ExpandChroma(u.data(), uRow, count / 2);
            ExpandChroma(v.data(), vRow, count / 2);
            for (uint8_t* row : {top, bottom}) {
                RgbPlanes(rgb.data(), row, u.data(), v.data(), count);
                for (size_t plane = 0; plane < 3; ++plane) {
                    LookupBytes<kLookup>(rgb.data() + plane * kRun, count, curve);
                }
                LumaFromRgb(row, rgb.data(), count, flip);
            }
            ChromaFromRgb(uRow, vRow, rgb.data(), count / 2, flip);
        }
    }
}

// Layout 0: every byte through the table, a packed frame in one run, padded rows one by one.
// With `thenInvert` the frame ends as Invert would leave it after Solarize.
template <ByteLookup kLookup>
ZORVIK_KERNEL_BODY void SolarizeFast(FrameView image, bool thenInvert) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        const ByteTable& table = thenInvert ? InvertedCurveTable() : CurveTable();
        if (image.IsPacked()) {
            LookupBytes<kLookup>(image.data, image.Length(), table);
        } else {
            for (uint32_t y = 0; y < image.Height(); ++y) {
                LookupBytes<kLookup>(image.Row(y), image.RowBytes(), table);
            }
        }
    } else if (image.Layout() == kLayoutPlanar420) {
        SolarizePlanar<kLookup>(image, thenInvert ? 255 : 0);
    }
}

using SolarizeFn = void(FrameView, bool);
constinit CKernelTable<SolarizeFn, 3> kSolarize(
    "Solarize",
    {{{kBaselineVariant, &CompiledFor<SolarizeFast<ByteLookup::kPairs>>::Baseline},
      {kAvx2Variant, &CompiledFor<SolarizeFast<ByteLookup::kAvx2>>::Avx2},
      {kAvx512VbmiVariant, &CompiledFor<SolarizeFast<ByteLookup::kVbmi>>::Avx512Vbmi}}});

}  // namespace

const std::array<uint8_t, 256>& SolarizeCurve() {
    return kCurve;
}

void Solarize(FrameView image) {
    kSolarize.Chosen()(image, false);
}

void SolarizeThenInvert(FrameView image) {
    kSolarize.Chosen()(image, true);
}

KernelDescription SolarizeKernel() {
    return kSolarize.Describe();
}

void SolarizeReference(FrameView image) {
    if (image.Layout() == kLayoutBgrBottomUp) {
        for (uint32_t y = 0; y < image.Height(); ++y) {
            uint8_t* row = image.Row(y);
            for (uint32_t i = 0; i < image.RowBytes(); ++i) {
                row[i] = kCurve[row[i]];
            }
        }
    } else if (image.Layout() == kLayoutPlanar420) {
        SolarizePlanarReference(image);
    }
}

}  // namespace zorvik
