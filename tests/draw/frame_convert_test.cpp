/*
 * Checks the conversions between frame payloads and QImage pictures at two levels: single rows in
 * each variant this processor can run, then whole pictures in the BGR and planar layouts. Results
 * are compared exactly with reference conversions or with the original payload, mostly on seeded
 * random data that repeats on every run. Refused conversions are covered last, and a refused copy
 * has to leave the target buffer untouched.
 */
#include "zorvik/engine/draw/frame_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "frame/layout_convert.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/pixel_kernels.h"

namespace zorvik {

namespace {
const FrameFormat& Format(uint32_t w, uint32_t h, uint32_t layout) {
    return *FindFrameFormatBySize(w, h, layout);
}
}  // namespace

// Every variant of the two row conversions this processor runs gives the plain form's words and
// bytes for every row length up to past a few vector steps, and writes nothing past the row.
TEST(FrameConvert, EveryRowConversionVariantMatchesThePlainFormAndStaysInItsRow) {
    constexpr uint32_t kGuard = 0xa5a5a5a5u;
    const KernelDescription first = FrameConversionKernels().front();
    // The first kernel's variant list drives the test for both conversions; a variant needing a
    // feature this host lacks is skipped.
    for (const KernelVariantInfo& variant : first.variants) {
        if ((variant.features & ~HostCpuFeatures()) != 0) {
            continue;
        }
        // Limits the usable processor features to the variant's own until the end of this pass, so
        // that the kernels choose it; the name check below stops the test if another one would run
        // instead.
        const CScopedCpuFeatureMask force(variant.features);
        for (const KernelDescription& kernel : FrameConversionKernels()) {
            ASSERT_STREQ(kernel.Chosen().name, variant.name) << kernel.kernel;
        }
        for (size_t count :
             {size_t{1}, size_t{2}, size_t{7}, size_t{9}, size_t{10}, size_t{11}, size_t{17},
              size_t{18}, size_t{19}, size_t{33}, size_t{64}, size_t{641}}) {
            SCOPED_TRACE(std::string(variant.name) + ", " + std::to_string(count) + " pixels");
            const std::vector<uint8_t> bgr = RandomBytes(3 * count, static_cast<uint32_t>(count));
            // Both buffers start as guard words and extend 4 words past the row, so comparing
            // whole vectors also catches a write beyond count.
            std::vector<uint32_t> words(count + 4, kGuard), want(count + 4, kGuard);
            BgrToRgb32(words.data(), bgr.data(), count);
            BgrToRgb32Reference(want.data(), bgr.data(), count);
            EXPECT_EQ(words, want);
            std::vector<uint8_t> back(3 * count + 16, 0xa5), wantBack(3 * count + 16, 0xa5);
            std::vector<uint32_t> noisy(count);
            for (size_t i = 0; i < count; ++i) {
                // Varies only the top byte, which has no place in 24-bit output and must not
                // affect it; for i = 1 it is flipped by 0x9e.
                noisy[i] = want[i] ^ (static_cast<uint32_t>(i * 0x9e3779b1u) & 0xff000000u);
            }
            Rgb32ToBgr(back.data(), noisy.data(), count);
            Rgb32ToBgrReference(wantBack.data(), noisy.data(), count);
            EXPECT_EQ(back, wantBack);
            EXPECT_TRUE(std::equal(back.begin(), back.begin() + 3 * count, bgr.begin()));
        }
    }
}

TEST(FrameConvert, BgrLayoutPictureIsTopDownAndRoundTripsExactly) {
    const FrameFormat& f = Format(160, 120, kLayoutBgrBottomUp);
    const std::vector<uint8_t> payload = RandomBytes(f.length, 1);
    const QImage picture = CreateBitMapFromBuffer(f, payload.data());
    ASSERT_EQ(picture.size(), QSize(160, 120));
    // An upside-down picture would swap the two left corners, and a mirrored row would swap the
    // two top ones.
    for (auto [x, y] : {std::pair{0u, 0u}, {159u, 0u}, {0u, 119u}, {77u, 51u}}) {
        const uint32_t expected = (payload[PixelOffset(f, x, y, 2)] << 16) |
                                  (payload[PixelOffset(f, x, y, 1)] << 8) |
                                  payload[PixelOffset(f, x, y, 0)];
        EXPECT_EQ(Rgb(picture, int(x), int(y)), expected) << x << "," << y;
    }
    std::vector<uint8_t> back(f.length, 0);
    CopyBitmapToBuffer(picture, f, back.data());
    EXPECT_EQ(back, payload);
}

TEST(FrameConvert, PlanarLayoutMatchesTheReferenceConversionsByteForByte) {
    const FrameFormat& planar = Format(176, 144, kLayoutPlanar420);
    const FrameFormat& bgr = Format(176, 144, kLayoutBgrBottomUp);
    const std::vector<uint8_t> payload = RandomBytes(planar.length, 2);

    std::vector<uint8_t> referenceBgr(bgr.length);
    Planar420ToBgrBottomUp(payload.data(), planar.length, 176, 144, referenceBgr.data());
    const QImage picture = CreateBitMapFromBuffer(planar, payload.data());
    std::vector<uint8_t> pictureBgr(bgr.length);
    // A trip through the BGR layout loses nothing, so a difference from referenceBgr points to the
    // planar conversion.
    CopyBitmapToBuffer(picture, bgr, pictureBgr.data());
    EXPECT_EQ(pictureBgr, referenceBgr);

    const std::vector<uint8_t> randomBgr = RandomBytes(bgr.length, 3);
    std::vector<uint8_t> referencePlanar(planar.length);
    BgrBottomUpToPlanar420(randomBgr.data(), 176, 144, referencePlanar.data());
    std::vector<uint8_t> ours(planar.length);
    CopyBitmapToBuffer(CreateBitMapFromBuffer(bgr, randomBgr.data()), planar, ours.data());
    EXPECT_EQ(ours, referencePlanar);
}

TEST(FrameConvert, PlanarBlackRoundTripsUnchanged) {
    const FrameFormat& f = Format(320, 240, kLayoutPlanar420);
    std::vector<uint8_t> payload(f.length, 128);
    // The first 320 * 240 = 76800 bytes are the luma plane, set to 16, while the chroma bytes
    // after it stay 128; together they convert to exact black.
    std::fill(payload.begin(), payload.begin() + 320 * 240, 16);
    const QImage picture = CreateBitMapFromBuffer(f, payload.data());
    EXPECT_EQ(picture.pixel(0, 0), 0xff000000u);
    EXPECT_EQ(picture.pixel(319, 239), 0xff000000u);
    // Prefilled with 7, a value the payload does not contain, so a byte left unwritten shows up.
    std::vector<uint8_t> back(f.length, 7);
    CopyBitmapToBuffer(picture, f, back.data());
    EXPECT_EQ(back, payload);
}

TEST(FrameConvert, RefusesUnknownLayoutsAndMismatchedPictures) {
    const FrameFormat map = MakeMapFormat(32, 32);
    std::vector<uint8_t> payload(map.length);
    try {
        CreateBitMapFromBuffer(map, payload.data());
        FAIL() << "no exception";
    } catch (const CAppException& e) {
        EXPECT_STREQ(
            e.what(),
            "ERROR CreateBitMapFromBuffer() CreateBitMapFromBuffer() Unknown image encoding.");
    }
    const FrameFormat& f = Format(160, 120, kLayoutBgrBottomUp);
    // The null picture and the 32 x 32 one both differ from 160 x 120, and the size check has to
    // come before the first write or some of these 9s could change.
    std::vector<uint8_t> out(f.length, 9);
    EXPECT_THROW(CopyBitmapToBuffer(QImage(), f, out.data()), CAppException);
    EXPECT_THROW(CopyBitmapToBuffer(QImage(32, 32, QImage::Format_RGB32), f, out.data()),
                 CAppException);
    EXPECT_EQ(out, std::vector<uint8_t>(f.length, 9)) << "a refused copy writes nothing";
}

}  // namespace zorvik
