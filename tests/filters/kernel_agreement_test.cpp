// Every variant of every kernel (the baseline and each wider one this processor has) against the
// kernel's plain reference form, byte for byte, on random and synthetic frames of both layouts,
// packed and with padded rows. A variant whose features the processor lacks is reported skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "frame/kernel_variants.h"
#include "frame/layout_convert.h"
#include "tests/filters/test_support.h"
#include "zorvik/pipeline/filters/edge_detect.h"
#include "zorvik/pipeline/filters/invert.h"
#include "zorvik/pipeline/filters/noise_filter.h"
#include "zorvik/pipeline/filters/solarize.h"
#include "zorvik/pipeline/filters/tone_filters.h"
#include "zorvik/pipeline/filters/zoom_crop.h"
#include "zorvik/pipeline/tracker/motion_map.h"

namespace zorvik {

namespace {

// Runs from a table: KernelChecks ties a kernel's description to a check function and its layouts,
// EveryVariant expands that into one case per kernel, variant and layout, and the parameterized
// test narrows the CPU feature mask to the case's variant before it calls the check. The checks
// never name a variant. They call the kernel's ordinary entry point and rely on the mask, which
// therefore has to stay in force until the check returns. Where a check uses padded rows, the
// packed and padded results are compared with the same reference output. The last tests cover the
// mask and the choice of variant themselves.
struct Size {
    uint32_t width, height;
};
// Small rows of the table, including cell and block sizes that do not divide evenly.
constexpr Size kSizes[] = {{128, 96}, {176, 144}, {224, 168}, {320, 240}};

// ---- Frames with padded rows ----

constexpr uint8_t kPaddingByte = 0xA5;

// A frame's picture in a view whose rows have `padding` bytes after them (the chroma rows of
// layout 1 half of that), the padding filled with kPaddingByte.
class PaddedFrame {
public:
    // Copies the picture out of `packed` here; afterwards Packed() needs just the length and
    // format kept in m_packed, not the caller's pixels. The padding should be even, so that the
    // halved chroma stride stays exact.
    PaddedFrame(const std::vector<uint8_t>& packed, const FrameFormat& format, uint32_t padding)
        : m_packed(ConstFrameView{packed.data(), format}) {
        const ConstFrameView& p = m_packed;
        const uint32_t stride = p.RowBytes() + padding;
        // Sized for full strides, the last row's padding included. A 128x96 frame in layout 1 with
        // 24 bytes of padding has a stride of 152: 96 * 152 = 14592 bytes of luma plus 2 * 48 * 76
        // = 7296 of chroma, 21888 in all.
        size_t size = static_cast<size_t>(p.Height()) * stride;
        if (p.Planes() == 3) {
            size += 2 * static_cast<size_t>(p.PlaneRows(1)) * (stride / 2);
        }
        // The whole buffer gets the padding byte before the rows are copied over it, so what the
        // copy leaves alone is exactly what PaddingUntouched examines. This also has to come
        // before the view takes the buffer's address.
        m_bytes.assign(size, kPaddingByte);
        m_view = FrameView{m_bytes.data(), format, stride};
        for (uint32_t plane = 0; plane < p.Planes(); ++plane) {
            for (uint32_t y = 0; y < p.PlaneRows(plane); ++y) {
                std::copy_n(p.PlaneRow(plane, y), p.PlaneRowBytes(plane),
                            m_view.PlaneRow(plane, y));
            }
        }
    }

    FrameView View() const { return m_view; }

    // The picture back in payload order.
    std::vector<uint8_t> Packed() const {
        // The result has no padding, so it can be compared directly with a reference made from a
        // packed frame.
        std::vector<uint8_t> out(m_packed.Length());
        FrameView packed{out.data(), m_packed.format};
        for (uint32_t plane = 0; plane < packed.Planes(); ++plane) {
            for (uint32_t y = 0; y < packed.PlaneRows(plane); ++y) {
                std::copy_n(m_view.PlaneRow(plane, y), packed.PlaneRowBytes(plane),
                            packed.PlaneRow(plane, y));
            }
        }
        return out;
    }

    // Whether every byte outside the picture still holds kPaddingByte.
    bool PaddingUntouched() const {
        for (uint32_t plane = 0; plane < m_view.Planes(); ++plane) {
            const uint32_t rowBytes = m_view.PlaneRowBytes(plane);
            for (uint32_t y = 0; y < m_view.PlaneRows(plane); ++y) {
                const uint8_t* row = m_view.PlaneRow(plane, y);
                // Starts just past the picture bytes and runs to this plane's own stride, so a
                // wide store that spills over the end of a row is caught in the chroma planes as
                // well as in the first.
                for (uint32_t i = rowBytes; i < m_view.PlaneStride(plane); ++i) {
                    if (row[i] != kPaddingByte) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

private:
    ConstFrameView m_packed;
    std::vector<uint8_t> m_bytes;
    // Points into m_bytes, so that vector must not be resized or reassigned once the constructor
    // is done.
    FrameView m_view;
};

// ---- Each kernel's check: the kernel as the mask leaves it against its reference ----

void CheckEdgeDetect(uint32_t layout) {
    // One state serves all sizes and both row forms, so anything it carries over from a frame of
    // another size would show up as a mismatch.
    EdgeDetectState state;
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, layout);
        for (uint32_t seed = 0; seed < 2; ++seed) {
            // Seed 0 selects random bytes and seed 1 a synthetic picture. The original is kept
            // because the filter overwrites its input, and the packed, reference and padded runs
            // must start from the same bytes.
            const auto original =
                seed ? SyntheticFrame(format, seed) : RandomBytes(format.length, seed);
            auto fast = original, reference = original;
            EdgeDetect(FrameView{fast.data(), format}, state);
            EdgeDetectReference(FrameView{reference.data(), format});
            ASSERT_EQ(fast, reference) << size.width << "x" << size.height << " seed " << seed;
            PaddedFrame padded(original, format, 24);
            EdgeDetect(padded.View(), state);
            ASSERT_EQ(padded.Packed(), reference) << size.width << "x" << size.height << " padded";
            ASSERT_TRUE(padded.PaddingUntouched());
        }
    }
}

// Every combination of the three filters after the noise filter against their references in
// order: the one-pass forms (EdgeDetectMapped in layout 0, SolarizeThenInvert) and the single
// filters, on random and synthetic frames, packed and padded.
void CheckToneFilters(uint32_t layout) {
    EdgeDetectState state;
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, layout);
        // The three bits fill the switches in the order they are declared: 5 turns on the first
        // and third, 7 all of them. 0 is left out because it would run no filter.
        for (uint32_t combination = 1; combination < 8; ++combination) {
            const ToneSwitches switches{(combination & 1) != 0, (combination & 2) != 0,
                                        (combination & 4) != 0};
            // Captures by reference and is called from the assertions' messages, so the text is
            // built only when one of them fails.
            const auto at = [&] {
                return std::to_string(size.width) + "x" + std::to_string(size.height) + " edge " +
                       std::to_string(switches.edgeDetection) + " solarize " +
                       std::to_string(switches.solarize) + " inverse " +
                       std::to_string(switches.inverse);
            };
            for (uint32_t seed = 0; seed < 2; ++seed) {
                // The random frame is seeded by the combination, so the combinations do not all
                // see the same bytes; the synthetic frame is the same for each.
                const auto original =
                    seed ? SyntheticFrame(format, seed) : RandomBytes(format.length, combination);
                auto fast = original, reference = original;
                RunToneFilters(FrameView{fast.data(), format}, switches, state);
                RunToneFiltersReference(FrameView{reference.data(), format}, switches);
                ASSERT_EQ(fast, reference) << at() << " seed " << seed;
                PaddedFrame padded(original, format, 12);
                RunToneFilters(padded.View(), switches, state);
                ASSERT_EQ(padded.Packed(), reference) << at() << " padded";
                ASSERT_TRUE(padded.PaddingUntouched()) << at();
            }
        }
    }
}

void CheckNoiseFilter(uint32_t layout) {
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, layout);
        for (bool showMotion : {false, true}) {
            // The filter keeps state between frames, so the three runs have one each and every
            // state sees each frame once. Sharing a state would feed it the same frame twice and
            // the histories would part. They start afresh for each value of showMotion.
            NoiseState fastState, inPlaceState, referenceState;
            std::vector<uint8_t> fast(format.length), reference(format.length);
            // Synthetic and random frames alternate: frames 0 and 2 are synthetic with indices 0
            // and 1, frames 1 and 3 random. Several frames are needed because a later result can
            // depend on the state left by earlier ones.
            for (uint32_t frame = 0; frame < 4; ++frame) {
                // Random frames, and a still synthetic one that moves in the last frame.
                const auto in = frame % 2 ? RandomBytes(format.length, frame)
                                          : SyntheticFrame(format, frame / 2);
                NoiseFilter(fast.data(), ConstFrameView{in.data(), format}, fastState, showMotion);
                NoiseFilterReference(reference.data(), ConstFrameView{in.data(), format},
                                     referenceState, showMotion);
                ASSERT_EQ(fast, reference) << size.width << "x" << size.height << " frame " << frame
                                           << " showMotion " << showMotion;
                // The frame filtered in place, as the frame processor does.
                auto inPlace = in;
                // Input and output are the same buffer here, so a variant that reads a pixel after
                // overwriting it would differ from the reference, which writes to a buffer of its
                // own.
                NoiseFilter(inPlace.data(), ConstFrameView{inPlace.data(), format}, inPlaceState,
                            showMotion);
                ASSERT_EQ(inPlace, reference)
                    << size.width << "x" << size.height << " frame " << frame << " showMotion "
                    << showMotion << " in place";
            }
        }
    }
}

void CheckZoomCrop(uint32_t layout) {
    ZoomCropState state;
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, layout);
        const double w = size.width, h = size.height;
        const RectD zooms[] = {
            {0, 0, w / 2, h / 2},                      // the floor of zoom level 2
            {w * 0.3, h * 0.2, w * 0.9, h},            // touching the right and bottom edge
            {w / 2, h / 2, w, h},                      // the last columns and rows clamp
            {1.25, 3.5, w * 0.999 - 0.001, h - 7.75},  // fractional edges, just below full width
            {w * 0.25 + 0.3, h * 0.1, w * 0.75, h * 0.6},
            {0, 0, w, h},  // the whole frame: copied
        };
        const auto source = RandomBytes(format.length, size.width);
        // Only the source is padded: ZoomCrop writes through a bare pointer without a stride, so
        // its output is packed in either case and compares directly.
        const PaddedFrame padded(source, format, 40);
        for (const RectD& zoom : zooms) {
            // Fresh zeroed buffers for each rectangle, so a byte the kernel fails to write cannot
            // pass by still holding the previous zoom's result.
            std::vector<uint8_t> fast(format.length), reference(format.length),
                fromPadded(format.length);
            ZoomCrop(ConstFrameView{source.data(), format}, fast.data(), zoom, state);
            ZoomCropReference(ConstFrameView{source.data(), format}, reference.data(), zoom);
            ZoomCrop(AsConst(padded.View()), fromPadded.data(), zoom, state);
            const auto at = [&] {
                return std::to_string(size.width) + "x" + std::to_string(size.height) + " zoom " +
                       std::to_string(zoom.left) + "," + std::to_string(zoom.top) + "," +
                       std::to_string(zoom.right) + "," + std::to_string(zoom.bottom);
            };
            ASSERT_EQ(fast, reference) << at();
            ASSERT_EQ(fromPadded, reference) << at() << " padded";
            // Guards against both forms merely copying the source. At width 128 the limit is
            // 127.872: the whole frame is 128 wide and must come out equal, while the rectangle
            // with fractional edges is about 126.62 wide and must change the picture.
            EXPECT_EQ(fast == source, zoom.right - zoom.left > 0.999 * w) << at();
        }
    }
}

// A kernel that works in place on every byte of the picture, on random frames, packed and with
// `padding` bytes after each row.
template <void (*Kernel)(FrameView), void (*Reference)(FrameView), uint32_t kPadding>
void CheckInPlace(uint32_t layout) {
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, layout);
        // The padding goes into the seed, so instantiations with different paddings work on
        // different bytes at the same size.
        const auto original = RandomBytes(format.length, size.height + kPadding);
        auto fast = original, reference = original;
        Kernel(FrameView{fast.data(), format});
        Reference(FrameView{reference.data(), format});
        ASSERT_EQ(fast, reference) << size.width << "x" << size.height;
        PaddedFrame padded(original, format, kPadding);
        Kernel(padded.View());
        ASSERT_EQ(padded.Packed(), reference) << size.width << "x" << size.height << " padded";
        ASSERT_TRUE(padded.PaddingUntouched());
    }
}

// Two plain passes in the order the one-pass kernel has to reproduce, wrapped in one function so
// that it fits CheckInPlace's Reference parameter.
void SolarizeThenInvertReference(FrameView image) {
    SolarizeReference(image);
    InvertReference(image);
}

// Solarize alone and followed by Invert in the same pass; in layout 0 also frames of a few
// bytes up to ones whose length leaves every remainder of the lookups' blocks and byte pairs.
void CheckSolarize(uint32_t layout) {
    CheckInPlace<Solarize, SolarizeReference, 8>(layout);
    CheckInPlace<SolarizeThenInvert, SolarizeThenInvertReference, 8>(layout);
    // The frames below have three rows and partly odd widths, which cannot be halved into whole
    // chroma planes, so they exist for layout 0 alone.
    if (layout != kLayoutBgrBottomUp) {
        return;
    }
    // With three rows of tightly packed three-byte pixels a frame is 9 * w bytes long: 9 for the
    // narrowest, 144 for width 16, 153 for width 17 and 1170 for the widest.
    for (const uint32_t w : {1u, 2u, 5u, 11u, 16u, 17u, 130u}) {
        const uint32_t h = 3;
        const FrameFormat format{w * h * 3, w, h, layout, 3};
        const auto frame = RandomBytes(format.length, w);
        // All four functions have the same signature, so both pairs have one type and fit in a
        // single braced list.
        for (const auto& [fast, reference] :
             {std::pair{&Solarize, &SolarizeReference},
              std::pair{&SolarizeThenInvert, &SolarizeThenInvertReference}}) {
            auto out = frame, expected = frame;
            fast(FrameView{out.data(), format});
            reference(FrameView{expected.data(), format});
            ASSERT_EQ(out, expected) << w << "x" << h << (fast == &Solarize ? "" : " then Invert");
        }
    }
}

void CheckBrightnessMap(uint32_t layout) {
    // Shared by all sizes, both row forms and the very wide frame at the end, so the scratch must
    // cope with frames that change size between calls.
    BrightnessScratch scratch;
    for (const Size& size : kSizes) {
        const FrameFormat format = FormatOf(size.width, size.height, layout);
        for (uint32_t seed = 0; seed < 2; ++seed) {
            const auto frame = seed ? SyntheticFrame(format, seed) : RandomBytes(format.length, 7);
            // Passed in empty: sizing the map is the callee's job, and the vector comparison
            // checks the map's size along with its contents.
            std::vector<uint8_t> fast, reference, fromPadded;
            BuildBrightnessMap(ConstFrameView{frame.data(), format}, fast, scratch);
            BuildBrightnessMapReference(ConstFrameView{frame.data(), format}, reference);
            ASSERT_EQ(fast, reference) << size.width << "x" << size.height << " seed " << seed;
            const PaddedFrame padded(frame, format, 16);
            BuildBrightnessMap(AsConst(padded.View()), fromPadded, scratch);
            ASSERT_EQ(fromPadded, reference) << size.width << "x" << size.height << " padded";
        }
    }
    // Cells so tall that a column of layout 1's R + G + B (or, at 258 rows, of layout 0's bytes)
    // needs more than sixteen bits: a frame outside the format table, bright where it sums most.
    const uint32_t w = 40 * 258, h = 258;
    // The length is worked out by hand, three bytes per pixel or one and a half. The 258 rows are
    // just past the limit: 257 bytes of 255 sum to 65535, the largest sixteen-bit value, and 258
    // sum to 65790.
    const FrameFormat wide{layout == kLayoutBgrBottomUp ? w * h * 3 : w * h * 3 / 2, w, h, layout,
                           3};
    auto frame = RandomBytes(wide.length, 3);
    // Sets four bytes of every five to 255 and leaves the fifth random. In layout 0 a row is 30960
    // bytes, a multiple of five, so the pattern lines up from row to row and four of five byte
    // columns reach the full 65790.
    for (size_t i = 0; i < frame.size(); i += 5) {
        std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(i),
                    std::min<size_t>(4, frame.size() - i), uint8_t{255});
    }
    std::vector<uint8_t> fast, reference;
    BuildBrightnessMap(ConstFrameView{frame.data(), wide}, fast, scratch);
    BuildBrightnessMapReference(ConstFrameView{frame.data(), wide}, reference);
    ASSERT_EQ(fast, reference) << "cells of 258 rows";
}

// Every even table size up to 640 wide, the layout given being the source's.
void CheckLayoutConversion(uint32_t layout) {
    for (const FrameFormat& row : FrameFormatTable()) {
        // Planar rows of the table serve both directions, since their length is the planar
        // buffer's size; the BGR side is computed as w * h * 3. The layout argument decides only
        // which way to convert.
        if (row.layout != kLayoutPlanar420 || row.width > 640) {
            continue;
        }
        const uint32_t w = row.width, h = row.height;
        if (layout == kLayoutPlanar420) {
            const auto planar = RandomBytes(row.length, w);
            std::vector<uint8_t> fast(w * h * 3), reference(w * h * 3);
            Planar420ToBgrBottomUp(planar.data(), row.length, w, h, fast.data());
            Planar420ToBgrBottomUpReference(planar.data(), row.length, w, h, reference.data());
            ASSERT_EQ(fast, reference) << w << "x" << h << " to BGR";
        } else {
            const auto bgr = RandomBytes(w * h * 3, h);
            std::vector<uint8_t> fast(row.length), reference(row.length);
            BgrBottomUpToPlanar420(bgr.data(), w, h, fast.data());
            BgrBottomUpToPlanar420Reference(bgr.data(), w, h, reference.data());
            ASSERT_EQ(fast, reference) << w << "x" << h << " to 4:2:0";
        }
    }
}

struct KernelCheck {
    // A function rather than a stored description, because the chosen variant depends on the mask:
    // it has to be called again after the mask changes.
    KernelDescription (*describe)();
    // A plain function pointer taking just the layout, which is why CheckInPlace receives its
    // kernels and padding as template arguments.
    void (*check)(uint32_t layout);
    std::vector<uint32_t> layouts;
};

// Built on the first call and then kept, unchanged, for the rest of the program, so the pointers
// that VariantCase holds into it stay valid.
const std::vector<KernelCheck>& KernelChecks() {
    static const std::vector<KernelCheck> checks = {
        {InvertKernel,
         CheckInPlace<Invert, InvertReference, 6>,
         {kLayoutBgrBottomUp, kLayoutPlanar420}},
        {SolarizeKernel, CheckSolarize, {kLayoutBgrBottomUp, kLayoutPlanar420}},
        {EdgeDetectKernel, CheckEdgeDetect, {kLayoutBgrBottomUp, kLayoutPlanar420}},
        // Layout 1 has no mapped form: the combinations there run the single kernels.
        {EdgeDetectMappedKernel, CheckToneFilters, {kLayoutBgrBottomUp, kLayoutPlanar420}},
        {NoiseFilterKernel, CheckNoiseFilter, {kLayoutBgrBottomUp, kLayoutPlanar420}},
        {ZoomCropKernel, CheckZoomCrop, {kLayoutBgrBottomUp, kLayoutPlanar420}},
        {BrightnessMapKernel, CheckBrightnessMap, {kLayoutBgrBottomUp, kLayoutPlanar420}},
        {Planar420ToBgrKernel, CheckLayoutConversion, {kLayoutPlanar420}},
        {BgrToPlanar420Kernel, CheckLayoutConversion, {kLayoutBgrBottomUp}},
    };
    return checks;
}

// One variant of one kernel on the frames of one layout.
struct VariantCase {
    const KernelCheck* kernel;
    KernelVariantInfo variant;
    uint32_t layout;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of VariantCase. Without it the case would be shown as raw bytes.
void PrintTo(const VariantCase& c, std::ostream* out) {
    *out << c.kernel->describe().kernel << " " << c.variant.name << " layout " << c.layout;
}

// Lists variants without asking what the processor supports, so an unsupported one appears as
// skipped instead of vanishing from the results. A kernel with three variants and two layouts
// gives six cases.
std::vector<VariantCase> EveryVariant() {
    std::vector<VariantCase> cases;
    for (const KernelCheck& kernel : KernelChecks()) {
        for (const KernelVariantInfo& variant : kernel.describe().variants) {
            for (uint32_t layout : kernel.layouts) {
                cases.push_back({&kernel, variant, layout});
            }
        }
    }
    return cases;
}

class KernelVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(KernelVariants, MatchTheReferenceByteForByte) {
    const VariantCase& c = GetParam();
    // The bits the variant needs and the host does not have. On a processor with AVX2 alone, the
    // AVX-512 variant leaves its VBMI bit here and is skipped.
    const uint32_t missing = c.variant.features & ~HostCpuFeatures();
    if (missing) {
        GTEST_SKIP() << "this processor lacks " << DescribeCpuFeatures(missing);
    }
    // Masks down to exactly this variant's features, so that no wider one is chosen in its place.
    // The object has to live until the check returns, since its destructor restores the mask.
    const CScopedCpuFeatureMask force(c.variant.features);
    // The environment variable can narrow the mask further, so the mask in force may still lack a
    // needed bit. This is tested before the name below, which would otherwise report a failure
    // instead of a skip.
    if (const uint32_t left = c.variant.features & ~CpuFeatureMask()) {
        GTEST_SKIP() << "ZORVIK_CPU_FEATURES leaves out " << DescribeCpuFeatures(left);
    }
    // Makes sure the check exercises the variant the case is named after; otherwise a fallback to
    // the baseline would pass under a wider variant's name.
    ASSERT_STREQ(c.kernel->describe().Chosen().name, c.variant.name);
    c.kernel->check(c.layout);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, so kernel and variant names must keep to those characters.
INSTANTIATE_TEST_SUITE_P(EveryKernel, KernelVariants, ::testing::ValuesIn(EveryVariant()),
                         [](const auto& p) {
                             return std::string(p.param.kernel->describe().kernel) + "_" +
                                    p.param.variant.name + "_Layout" +
                                    std::to_string(p.param.layout);
                         });

// ---- The mask ----

TEST(CpuFeatureMask, NeverGoesBeyondTheProcessorAndTheEnvironment) {
    const char* names = std::getenv("ZORVIK_CPU_FEATURES");
    // An unset variable sets no limit, and a set one can only take features away from what the
    // host has.
    const uint32_t allowed = HostCpuFeatures() & (names ? ParseCpuFeatures(names) : ~0u);
    EXPECT_EQ(CpuFeatureMask(), allowed);
    {
        // Asking for every bit must give no more than the allowed set. The second mask is then
        // nested inside the first, and they are undone in reverse order at the end of the block.
        const CScopedCpuFeatureMask all(~0u);
        EXPECT_EQ(CpuFeatureMask(), allowed);
        const CScopedCpuFeatureMask none(0);
        EXPECT_EQ(CpuFeatureMask(), 0u);
        for (const KernelCheck& kernel : KernelChecks()) {
            EXPECT_STREQ(kernel.describe().Chosen().name, "baseline");
        }
    }
    // Both scopes have ended, so the starting mask must be back; a mask left behind would change
    // which variants later tests run.
    EXPECT_EQ(CpuFeatureMask(), allowed);
}

TEST(CpuFeatureMask, EachKernelTakesTheWidestVariantTheMaskAllows) {
    for (const KernelCheck& kernel : KernelChecks()) {
        const KernelDescription d = kernel.describe();
        // Starts at the baseline, which needs no features, and lets the last match win. That
        // equals the widest variant only while the list is ordered from narrow to wide.
        size_t widest = 0;
        for (size_t i = 0; i < d.variants.size(); ++i) {
            if ((d.variants[i].features & ~CpuFeatureMask()) == 0) {
                widest = i;
            }
        }
        EXPECT_EQ(d.chosen, widest) << d.kernel;
        EXPECT_STREQ(d.variants[0].name, "baseline") << d.kernel;
    }
}

TEST(CpuFeatureMask, FeatureNamesReadAndWritten) {
    struct Case {
        const char* names;
        uint32_t features;
        const char* described;
    };
    // Names are read separated by commas and written joined by plus signs in a fixed order,
    // whatever order they came in. The last case shows that an unknown name and a trailing comma
    // are ignored.
    const Case cases[] = {
        {"baseline", 0, "baseline"},
        {"", 0, "baseline"},
        {"avx2", kCpuAvx2, "avx2"},
        {"avx512vbmi,avx2", kCpuAvx2 | kCpuAvx512Vbmi, "avx2+avx512vbmi"},
        {"sse9,avx2,", kCpuAvx2, "avx2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCpuFeatures(c.names), c.features) << c.names;
        EXPECT_EQ(DescribeCpuFeatures(c.features), c.described) << c.names;
    }
}

TEST(ChooseKernelVariant, TakesTheLastVariantWhoseFeaturesTheMaskHolds) {
    // The mask is passed in as an argument below, so these cases give the same answer on any
    // processor. Order matters, since the expected values are indices into this array.
    const KernelVariantInfo variants[] = {kBaselineVariant, kAvx2Variant, kAvx512VbmiVariant};
    struct Case {
        uint32_t mask;
        size_t chosen;
    };
    // With the VBMI bit alone, index 2 fails for want of AVX2 and index 1 for the same reason, so
    // the choice falls back to 0.
    const Case cases[] = {
        {0, 0},
        {kCpuAvx2, 1},
        {kCpuAvx2 | kCpuAvx512Vbmi, 2},
        {kCpuAvx512Vbmi, 0},  // the AVX-512 variant is compiled with AVX2 too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseKernelVariant(variants, c.mask), c.chosen) << c.mask;
    }
}

}  // namespace

}  // namespace zorvik
