// The fast kernels against their plain reference forms, byte for byte, on random and synthetic
// frames of both layouts.
#include <gtest/gtest.h>

#include "tests/filters/test_support.h"
#include "zorvik/pipeline/filters/edge_detect.h"
#include "zorvik/pipeline/filters/noise_filter.h"
#include "zorvik/pipeline/filters/solarize.h"
#include "zorvik/pipeline/filters/zoom_crop.h"
#include "zorvik/pipeline/layout_convert.h"

namespace {

struct Size {
    uint32_t width, height;
};
// Small rows of the table, including cell and block sizes that do not divide evenly.
constexpr Size kSizes[] = {{128, 96}, {176, 144}, {224, 168}, {320, 240}};

class KernelAgreement : public ::testing::TestWithParam<uint32_t> {};  // the layout

TEST_P(KernelAgreement, EdgeDetectMatchesReference) {
    EdgeDetectState state;
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, GetParam());
        for (uint32_t seed = 0; seed < 2; ++seed) {
            auto fast = seed ? SyntheticFrame(format, seed) : RandomBytes(format.length, seed);
            auto reference = fast;
            EdgeDetect(FrameView{fast.data(), format}, state);
            EdgeDetectReference(FrameView{reference.data(), format});
            ASSERT_EQ(fast, reference) << size.width << "x" << size.height << " seed " << seed;
        }
    }
}

TEST_P(KernelAgreement, NoiseFilterMatchesReferenceOverASequence) {
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, GetParam());
        for (bool showMotion : {false, true}) {
            NoiseState fastState, referenceState;
            std::vector<uint8_t> fast(format.length), reference(format.length);
            for (uint32_t frame = 0; frame < 4; ++frame) {
                // Random frames, and a still synthetic one that moves in the last frame.
                const auto in = frame % 2 ? RandomBytes(format.length, frame)
                                          : SyntheticFrame(format, frame / 2);
                NoiseFilter(fast.data(), ConstFrameView{in.data(), format}, fastState, showMotion);
                NoiseFilterReference(reference.data(), ConstFrameView{in.data(), format},
                                     referenceState, showMotion);
                ASSERT_EQ(fast, reference) << size.width << "x" << size.height << " frame " << frame
                                           << " showMotion " << showMotion;
            }
        }
    }
}

TEST_P(KernelAgreement, ZoomCropMatchesReference) {
    ZoomCropState state;
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, GetParam());
        const double w = size.width, h = size.height;
        const RectD zooms[] = {
            {0, 0, w / 2, h / 2},                      // the floor of zoom level 2
            {w * 0.3, h * 0.2, w * 0.9, h},            // touching the right and bottom edge
            {w / 2, h / 2, w, h},                      // the last columns and rows clamp
            {1.25, 3.5, w * 0.999 - 0.001, h - 7.75},  // fractional edges, just below full width
            {w * 0.25 + 0.3, h * 0.1, w * 0.75, h * 0.6},
        };
        const auto source = RandomBytes(format.length, size.width);
        for (const RectD& zoom : zooms) {
            std::vector<uint8_t> fast(format.length), reference(format.length);
            ZoomCrop(ConstFrameView{source.data(), format}, fast.data(), zoom, state);
            ZoomCropReference(ConstFrameView{source.data(), format}, reference.data(), zoom);
            ASSERT_EQ(fast, reference)
                << size.width << "x" << size.height << " zoom " << zoom.left << "," << zoom.top
                << "," << zoom.right << "," << zoom.bottom;
            EXPECT_NE(fast, source);
        }
    }
}

TEST_P(KernelAgreement, SolarizeMatchesReference) {
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, GetParam());
        auto fast = RandomBytes(format.length, size.height);
        auto reference = fast;
        Solarize(FrameView{fast.data(), format});
        SolarizeReference(FrameView{reference.data(), format});
        ASSERT_EQ(fast, reference) << size.width << "x" << size.height;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, KernelAgreement,
                         ::testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420),
                         [](const auto& p) { return "Layout" + std::to_string(p.param); });

TEST(LayoutConversions, MatchTheirReferencesInBothDirections) {
    // Every even table size, plus an odd width that takes the plain path.
    for (const FrameFormat& row : FrameFormatTable()) {
        if (row.layout != kLayoutPlanar420 || row.width > 640) {
            continue;
        }
        const uint32_t w = row.width, h = row.height;
        const auto planar = RandomBytes(row.length, w);
        std::vector<uint8_t> fast(w * h * 3), reference(w * h * 3);
        Planar420ToBgrBottomUp(planar.data(), row.length, w, h, fast.data());
        Planar420ToBgrBottomUpReference(planar.data(), row.length, w, h, reference.data());
        ASSERT_EQ(fast, reference) << w << "x" << h << " to BGR";
        const auto bgr = RandomBytes(w * h * 3, h);
        std::vector<uint8_t> fastPlanar(row.length), referencePlanar(row.length);
        BgrBottomUpToPlanar420(bgr.data(), w, h, fastPlanar.data());
        BgrBottomUpToPlanar420Reference(bgr.data(), w, h, referencePlanar.data());
        ASSERT_EQ(fastPlanar, referencePlanar) << w << "x" << h << " to 4:2:0";
    }
}

}  // namespace
