/*
 * Checks the frame size table and the conversion between the two pixel layouts: layout 0 with
 * three interleaved bytes per pixel, and layout 1 with a full luma plane followed by two
 * quarter-size chroma planes. The lookup, offset and conversion tests share no state.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "frame/frame_format.h"
#include "frame/layout_convert.h"

namespace zorvik {

TEST(FrameFormatTable, RowsAndLengths) {
    auto table = FrameFormatTable();
    ASSERT_EQ(table.size(), 38u);
    std::set<uint32_t> lengths;
    for (size_t i = 0; i < table.size(); ++i) {
        const FrameFormat& f = table[i];
        EXPECT_EQ(f.layout, i < 19 ? 0u : 1u);
        EXPECT_EQ(f.length, i < 19 ? f.width * f.height * 3 : f.width * f.height * 3 / 2);
        lengths.insert(f.length);
    }
    // The lookup takes only a byte length, so a shared length would make its answer ambiguous.
    EXPECT_EQ(lengths.size(), 38u) << "no two rows share a length";
    const FrameFormat* vga = FindFrameFormat(921600);
    ASSERT_NE(vga, nullptr);
    EXPECT_EQ(vga->width, 640u);
    EXPECT_EQ(vga->height, 480u);
    EXPECT_EQ(FindFrameFormat(230400)->width, 320u);
    EXPECT_EQ(FindFrameFormat(1843200)->layout, 1u);
    EXPECT_EQ(FindFrameFormat(1000), nullptr);
}

TEST(FrameFormatTable, PixelOffsets) {
    const FrameFormat f0{36864, 128, 96, 0, 3};
    EXPECT_EQ(PixelOffset(f0, 0, 95, 0), 0u);  // bottom-up: the last row comes first
    EXPECT_EQ(PixelOffset(f0, 1, 0, 2), (95u * 128 + 1) * 3 + 2);
    const FrameFormat f1{18432, 128, 96, 1, 3};
    EXPECT_EQ(PixelOffset(f1, 5, 3, 0), 3u * 128 + 5);
    // Chroma is halved both ways: pixel (5, 3) uses column 2 of row 1 in a 64-byte-wide plane that
    // starts after the 128 * 96 luma bytes.
    EXPECT_EQ(PixelOffset(f1, 5, 3, 1), 128u * 96 + 1 * 64 + 2);
    EXPECT_EQ(PixelOffset(f1, 5, 3, 2), 128u * 96 + 128 * 96 / 4 + 1 * 64 + 2);
    EXPECT_EQ(PixelOffset(f1, 5, 3, 3), 0u);
}

TEST(LayoutConvert, BlackAndWhiteRoundTrip) {
    const uint32_t w = 8, h = 4;
    for (uint8_t value : {uint8_t{0}, uint8_t{255}}) {
        std::vector<uint8_t> bgr(w * h * 3, value), planar(w * h * 3 / 2), back(w * h * 3);
        BgrBottomUpToPlanar420(bgr.data(), w, h, planar.data());
        // Luma spans 16 to 235, and a grey pixel has neutral chroma, 128. A uniform picture loses
        // nothing to chroma subsampling, so the way back can be compared exactly.
        EXPECT_EQ(planar[0], value ? 235 : 16);
        EXPECT_EQ(planar[w * h], 128);
        Planar420ToBgrBottomUp(planar.data(), planar.size(), w, h, back.data());
        EXPECT_EQ(back, bgr);
    }
}

}  // namespace zorvik
