// The fast bicubic forms against the reference forms, pixel for pixel: every matrix kind (the
// separable ones and those that turn or shear), sub-pixel offsets, odd sizes, parts of a picture,
// both target formats and opacities, and pictures whose channels exceed their alpha (which the
// packing clamps but a copy on a source pixel keeps).
#include <gtest/gtest.h>

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <random>
#include <string>

#include "frame/kernel_variants.h"
#include "zorvik/engine/draw/bicubic.h"

namespace zorvik {

namespace {
// Random premultiplied pixels; with `loose`, channels above alpha too.
QImage Noise(int w, int h, uint32_t seed, bool loose = false) {
    // A fixed seed gives the same pixels on every run, so a reported difference can be reproduced.
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // At least a quarter of the pixels are opaque; the others take any alpha from 0 to
            // 255. Opaque, translucent and empty pixels therefore lie next to each other.
            const uint32_t a = random() % 4 == 0 ? 255 : random() & 0xff;
            // Premultiplied channels may not exceed alpha: with alpha 100 they stay within 0 to
            // 100, while `loose` lets them reach 255. The + 1 below includes the cap itself and
            // keeps the modulo from dividing by zero at alpha 0.
            const uint32_t cap = loose ? 255 : a;
            const uint32_t r = random() % (cap + 1), g = random() % (cap + 1),
                           b = random() % (cap + 1);
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

QImage Target(int w, int h, QImage::Format format, uint32_t seed) {
    QImage image = Noise(w, h, seed);
    // RGB32 has no alpha, and its top byte is 0xff after the conversion. That byte takes part in
    // the comparisons too.
    if (format == QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

// Every variant set this processor can run: the baseline, then each wider one the kernels have.
std::vector<KernelVariantInfo> HostVariants() {
    std::vector<KernelVariantInfo> variants;
    // The first kernel's list stands for all of them. ForEachVariant then asserts that every
    // kernel chose the variant of that name, which catches a kernel whose list differs.
    const KernelDescription first = BicubicKernels().front();
    for (const KernelVariantInfo& variant : first.variants) {
        // Bits left over are features the variant needs and this processor lacks; running it would
        // hit an illegal instruction.
        if ((variant.features & ~HostCpuFeatures()) == 0) {
            variants.push_back(variant);
        }
    }
    return variants;
}

// Runs `check` under each variant set, with the variant's name for the failure messages.
template <typename Check>
void ForEachVariant(Check check) {
    for (const KernelVariantInfo& variant : HostVariants()) {
        // Must be a named object: the mask holds until the end of this pass, and a temporary would
        // drop it before `check` runs.
        const CScopedCpuFeatureMask force(variant.features);
        // Reads the mask back after setting it. If a needed feature is still missing, the kernels
        // could not choose this variant and the name assertion below would fail.
        if ((variant.features & ~CpuFeatureMask()) != 0) {
            continue;  // ZORVIK_CPU_FEATURES leaves it out
        }
        for (const KernelDescription& kernel : BicubicKernels()) {
            // Without this, a kernel that fell back to the baseline would agree with the reference
            // and the wider form would go untested. A failure returns from ForEachVariant, so the
            // remaining variants are not run.
            ASSERT_STREQ(kernel.Chosen().name, variant.name) << kernel.kernel;
        }
        SCOPED_TRACE(variant.name);
        check();
    }
}

// The first differing pixel, or "".
std::string FirstDifference(const QImage& got, const QImage& want) {
    // Walks the size of `want`, so `got` must be at least as large; callers that cannot be sure of
    // it assert the sizes first.
    for (int y = 0; y < want.height(); ++y) {
        const auto* g = reinterpret_cast<const uint32_t*>(got.constScanLine(y));
        const auto* w = reinterpret_cast<const uint32_t*>(want.constScanLine(y));
        for (int x = 0; x < want.width(); ++x) {
            // Compares whole words, so a difference in alpha alone counts as well. There is no
            // tolerance.
            if (g[x] != w[x]) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       QString::number(g[x], 16).toStdString() + " instead of " +
                       QString::number(w[x], 16).toStdString();
            }
        }
    }
    return "";
}

// The matrix starts from the source rectangle's corner, not the picture's. With source {3, 2, 29,
// 17} and a translation by 5,7, source pixel 3,2 lands on target pixel 5,7.
struct WarpCase {
    const char* name;
    QSize picture;
    QRectF source;
    QTransform matrix;
};

// QTransform puts each new step before the earlier ones, so a point is scaled first, then turned,
// then moved. In this order x and y are target pixels, untouched by scale and angle.
QTransform Turned(double degrees, double scale, double x, double y) {
    QTransform m;
    m.translate(x, y);
    m.rotate(degrees);
    m.scale(scale, scale);
    return m;
}

// Each case must touch the 83 x 67 target, or its test fails as drawing nothing. FlipHorizontal,
// for example, maps x to 50.5 - x, so its 37 columns cover 13.5 to 50.5. The names become parts of
// test names: letters and digits only, no duplicates. The position in the table also seeds the
// noise, so inserting a case changes the pixels of those after it.
const WarpCase kWarpCases[] = {
    {"Identity", {37, 23}, {0, 0, 37, 23}, QTransform()},
    {"IntegerTranslation", {37, 23}, {0, 0, 37, 23}, QTransform::fromTranslate(11, -4)},
    {"PartAtAnIntegerTranslation", {37, 23}, {3, 2, 29, 17}, QTransform::fromTranslate(5, 7)},
    {"SubPixelOffset", {37, 23}, {0, 0, 37, 23}, QTransform::fromTranslate(10.3, 6.71)},
    {"HalfPixelOffset", {31, 19}, {0, 0, 31, 19}, QTransform::fromTranslate(0.5, 0.5)},
    {"FractionalSourceRect", {37, 23}, {2.4, 1.6, 30.3, 18.7}, QTransform::fromTranslate(4, 3)},
    {"ScaleUp", {17, 13}, {0, 0, 17, 13}, QTransform(2.37, 0, 0, 3.1, 5.2, 1.9)},
    {"ScaleUpOneAxis", {17, 13}, {0, 0, 17, 13}, QTransform(1, 0, 0, 2.5, 3, 0.25)},
    {"ScaleDown", {101, 77}, {0, 0, 101, 77}, QTransform(0.43, 0, 0, 0.61, 3.3, 2.7)},
    {"ScaleDownOneAxis", {101, 77}, {0, 0, 101, 77}, QTransform(0.3, 0, 0, 1.4, 1, 1)},
    {"ScaleDownPart", {101, 77}, {10.5, 7.25, 60, 50}, QTransform(0.5, 0, 0, 0.5, 0, 0)},
    {"FlipHorizontal", {37, 23}, {0, 0, 37, 23}, QTransform(-1, 0, 0, 1, 50.5, 3)},
    {"FlipVertical", {37, 23}, {0, 0, 37, 23}, QTransform(1.3, 0, 0, -1.7, 2, 60.2)},
    {"FlipBothShrinking", {101, 77}, {0, 0, 101, 77}, QTransform(-0.7, 0, 0, -0.45, 80, 50)},
    {"Rotation", {37, 23}, {0, 0, 37, 23}, Turned(17, 1.0, 30, 5)},
    {"RotationEnlarged", {29, 21}, {0, 0, 29, 21}, Turned(-71, 1.8, 25, 40)},
    {"RotationShrunk", {101, 77}, {0, 0, 101, 77}, Turned(133, 0.55, 60, 50)},
    {"QuarterTurn", {37, 23}, {0, 0, 37, 23}, Turned(90, 1.0, 40, 2)},
    {"Shear", {37, 23}, {0, 0, 37, 23}, QTransform(1, 0.3, -0.45, 1.2, 20, 3)},
    {"ShearShrunk", {101, 77}, {0, 0, 101, 77}, QTransform(0.6, 0.2, 0.1, 0.4, 7, 9)},
    {"PartlyOutsideTheTarget", {61, 45}, {0, 0, 61, 45}, Turned(25, 1.3, -20, -15)},
    // Taps far past the picture's edges (the source rectangle reaches beyond it), a turned picture
    // larger than the target over many blocks of rows, one that lies on source pixels with a
    // sub-pixel offset along one axis only, and a thin sliver (rows with one drawn pixel or none).
    {"TurnedRectBeyondThePicture", {29, 21}, {-6.5, -4.25, 40, 30}, Turned(-23, 1.6, 30, 10)},
    {"TurnedLargerThanTheTarget", {150, 97}, {0, 0, 150, 97}, Turned(33, 1.1, 20, -30)},
    {"QuarterTurnSubPixel", {37, 23}, {0, 0, 37, 23}, Turned(90, 1.0, 40.25, 2)},
    {"TurnedSliver", {61, 1}, {0, 0, 61, 1}, Turned(61, 1.2, 30, 3)},
    {"OnePixelPicture", {1, 1}, {0, 0, 1, 1}, QTransform(9.5, 0, 0, 7.25, 10.5, 10.5)},
};

using AgreementParam = std::tuple<size_t, QImage::Format, float, bool>;

class BicubicAgreement : public ::testing::TestWithParam<AgreementParam> {};

TEST_P(BicubicAgreement, FastFormsDrawWhatTheReferenceDraws) {
    const auto [index, format, opacity, loose] = GetParam();
    const WarpCase& c = kWarpCases[index];
    // The two seed ranges, from 7 and from 100, do not meet for this table, so picture and
    // background are never the same noise.
    const QImage picture = Noise(c.picture.width(), c.picture.height(), 7 + index, loose);
    const QImage background = Target(83, 67, format, 100 + index);

    // Drawn once, outside the variants, since it is the fixed answer for each of them. The copies
    // matter: drawing changes its target, and `background` must stay as it was for the next form.
    QImage want = background.copy();
    DrawBicubicReference(want, picture, c.source, c.matrix, opacity);
    // Guards against an empty proof: if nothing were drawn, any form that also draws nothing would
    // pass.
    ASSERT_NE(FirstDifference(want, background), "") << "the case draws nothing";

    ForEachVariant([&] {
        QImage direct = background.copy();
        DrawBicubic(direct, picture, c.source, c.matrix, opacity);
        EXPECT_EQ(FirstDifference(direct, want), "") << "DrawBicubic";

        // The two-step form: the layer is rendered from the target's size alone, without its
        // pixels or the opacity, which come in only when it is blended.
        BicubicLayer layer;
        RenderBicubic(layer, background.size(), picture, c.source, c.matrix);
        QImage blended = background.copy();
        BlendBicubicLayer(blended, layer, opacity);
        EXPECT_EQ(FirstDifference(blended, want), "") << "RenderBicubic and BlendBicubicLayer";
        // Starts from a fresh background, so the result must equal the first. It would differ if
        // blending changed the layer.
        blended = background.copy();
        BlendBicubicLayer(blended, layer, opacity);
        EXPECT_EQ(FirstDifference(blended, want), "") << "the layer blended a second time";
    });
}

TEST(BicubicKernels, EachHasTheBaselineAndAnAvx2Variant) {
    for (const KernelDescription& kernel : BicubicKernels()) {
        // Fatal, because the lines below index both entries. The order counts as well: the
        // baseline comes first.
        ASSERT_EQ(kernel.variants.size(), 2u) << kernel.kernel;
        EXPECT_STREQ(kernel.variants[0].name, "baseline") << kernel.kernel;
        EXPECT_STREQ(kernel.variants[1].name, "avx2") << kernel.kernel;
    }
}

// Every parameter adds to the name, because the names within a suite must be unique. One reads
// "Rotation_OnRgb32_Translucent_LooseChannels".
std::string AgreementName(const ::testing::TestParamInfo<AgreementParam>& info) {
    const auto [index, format, opacity, loose] = info.param;
    return std::string(kWarpCases[index].name) +
           (format == QImage::Format_RGB32 ? "_OnRgb32" : "_OnPremultiplied") +
           (opacity < 1.0f ? "_Translucent" : "_Opaque") + (loose ? "_LooseChannels" : "");
}

// Every combination runs: each matrix with 2 formats, 2 opacities and 2 kinds of channels, so 8
// tests per row of the table. A new row is picked up through std::size.
INSTANTIATE_TEST_SUITE_P(Matrices, BicubicAgreement,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kWarpCases)),
                                            ::testing::Values(QImage::Format_RGB32,
                                                              QImage::Format_ARGB32_Premultiplied),
                                            ::testing::Values(1.0f, 0.55f), ::testing::Bool()),
                         AgreementName);

// An opaque picture: at full opacity the kept layer's runs of opaque samples are copied, the rest
// blended, and the pixels are the reference's as ever.
TEST(BicubicAgreementOpaque, KeptLayersOfOpaquePicturesDrawWhatTheReferenceDraws) {
    QImage picture = Noise(45, 31, 3);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Raising alpha to 255 keeps the pixel validly premultiplied, as no channel can exceed
            // it.
            row[x] |= 0xff000000u;
        }
    }
    // Only the matrix and the name of a case are used here. The picture is always the whole 45 x
    // 31 one, so the area drawn differs from the case's own test.
    for (const WarpCase& c : kWarpCases) {
        for (float opacity : {1.0f, 0.55f}) {
            // All cases share a single test, so the trace is what tells which matrix and opacity
            // failed.
            SCOPED_TRACE(std::string(c.name) + " at opacity " + std::to_string(opacity));
            const QRectF source(0, 0, 45, 31);
            const QImage background = Target(83, 67, QImage::Format_RGB32, 5);
            QImage want = background.copy();
            DrawBicubicReference(want, picture, source, c.matrix, opacity);
            ForEachVariant([&] {
                BicubicLayer layer;
                RenderBicubic(layer, background.size(), picture, source, c.matrix);
                QImage blended = background.copy();
                BlendBicubicLayer(blended, layer, opacity);
                EXPECT_EQ(FirstDifference(blended, want), "");
            });
        }
    }
}

// `size` is the result in whole pixels, `extent` the area the source is drawn over within it. An
// extent of 22.4 in 23 columns covers only 0.4 of the last one; 15.5 in 20 leaves columns 16 to 19
// outside.
struct ResizeCase {
    const char* name;
    QSize picture;
    QRectF source;
    QSize size;
    QSizeF extent;
};

const ResizeCase kResizeCases[] = {
    {"Halve", {64, 48}, {0, 0, 64, 48}, {32, 24}, {32, 24}},
    {"OddShrink", {101, 77}, {0, 0, 101, 77}, {33, 29}, {33, 29}},
    {"Enlarge", {13, 11}, {0, 0, 13, 11}, {40, 27}, {40, 27}},
    {"FractionalPart", {101, 77}, {3.3, 4.6, 70.2, 51.9}, {23, 41}, {22.4, 40.1}},
    {"ExtentSmallerThanSize", {50, 50}, {0, 0, 50, 50}, {20, 20}, {15.5, 17}},
    {"OneRow", {90, 1}, {0, 0, 90, 1}, {31, 3}, {31, 3}},
};

class ResizeAgreement : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(ResizeAgreement, FastResizeGivesTheReferencePicture) {
    const auto [index, loose] = GetParam();
    const ResizeCase& c = kResizeCases[index];
    const QImage picture = Noise(c.picture.width(), c.picture.height(), 40 + index, loose);
    // The reference is computed once and serves every variant.
    const QImage want = ResizeBicubicReference(picture, c.source, c.size, c.extent);
    ForEachVariant([&] {
        const QImage got = ResizeBicubic(picture, c.source, c.size, c.extent);
        // Fatal, since FirstDifference walks the size of `want` and would read outside a smaller
        // `got`.
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(FirstDifference(got, want), "");
    });
}

std::string ResizeName(const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
    return std::string(kResizeCases[std::get<0>(info.param)].name) +
           (std::get<1>(info.param) ? "_LooseChannels" : "");
}

// Each row runs twice, with proper and with loose channels.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeAgreement,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kResizeCases)),
                                            ::testing::Bool()),
                         ResizeName);
}  // namespace

}  // namespace zorvik
