// ScaleImage against its reference form, QPainter's smooth drawImage with the Source composition,
// pixel for pixel: zooms of a frame (growing, shrinking a little and more than twice, parts that
// reach past the picture, a part of the frame's own size), snapshots onto pictures with
// fractional edges, both 32-bit formats and both frame widths of the camera.
#include "zorvik/engine/draw/image_scale.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "tests/draw/draw_test_support.h"

namespace zorvik {

namespace {

// Builds a repeatable picture from a seed. Random neighbours make a small error in position or
// weight show up in the pixels, which smooth content could hide.
QImage RandomPicture(int width, int height, QImage::Format format, uint32_t seed) {
    QImage picture(width, height, format);
    const std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(width) * height * 4, seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            std::memcpy(&p, &bytes[(static_cast<size_t>(y) * width + x) * 4], 4);
            if (format == QImage::Format_RGB32) {
                // Format_RGB32 expects its unused top byte to be 0xff, and the comparison looks at
                // that byte as well.
                p |= 0xff000000u;
            } else {
                // Premultiplied: no channel above alpha.
                const uint32_t a = p >> 24;
                // Each colour channel is cut to alpha. For example 0x80ff4010 has alpha 0x80, so
                // ff becomes 80 while 40 and 10 stay, giving 0x80804010.
                uint32_t c = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    c |= std::min((p >> shift) & 0xff, a) << shift;
                }
                p = (a << 24) | c;
            }
            row[x] = p;
        }
    }
    return picture;
}

// The largest difference of one channel over the two pictures, and where it is.
struct Difference {
    // The position stays at -1, -1 as long as no pixel differs.
    int most = 0, x = -1, y = -1, pixels = 0;
};
// Both pictures must have 32-bit pixels, and b must be at least as large as a, whose size sets the
// loops.
Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            int most = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Takes the worst of the four bytes, alpha included, so a pixel wrong in several
                // channels still counts as one.
                most = std::max(
                    most, std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)));
            }
            d.pixels += most != 0;
            if (most > d.most) {
                // Replaces the whole record but carries the running count over. After differences
                // of 1 and then 3 it holds most 3 and pixels 2. Because the test is strictly
                // greater, the first of several equally bad pixels is the one reported.
                d = {most, x, y, d.pixels};
            }
        }
    }
    return d;
}

// The target rectangle may end inside the last pixel, as with 120.4 in a picture 121 wide, and the
// source rectangle may reach outside its picture.
struct ScaleCase {
    const char* name;
    QSize target;
    QRectF targetRect;
    QSize source;
    QRectF sourceRect;
    QImage::Format targetFormat = QImage::Format_RGB32;
};

TEST(ScaleImage, GivesTheReferencePixels) {
    // The two axes scale independently: "grow 9 down" enlarges 50 rows to 480 while shrinking 1920
    // columns to 640. "shrink below 2" keeps the width and reads 720 rows from a picture of 480,
    // so it also runs past the bottom edge.
    const ScaleCase cases[] = {
        {"identity", {640, 480}, {0, 0, 640, 480}, {640, 480}, {0, 0, 640, 480}},
        {"face zoom", {640, 480}, {0, 0, 640, 480}, {640, 480}, {171.3, 88.7, 301.1, 225.8}},
        {"zoom level 2", {640, 480}, {0, 0, 640, 480}, {640, 480}, {160, 120, 320, 240}},
        {"zoom 1280", {1280, 960}, {0, 0, 1280, 960}, {1280, 960}, {300.25, 200.5, 777.5, 583.1}},
        {"small zoom 1280", {1280, 960}, {0, 0, 1280, 960}, {1280, 960}, {10, 10, 200, 150}},
        {"shrink below 2", {640, 480}, {0, 0, 640, 480}, {640, 480}, {0, 0, 640, 480 * 1.5}},
        {"shrink 1.5 across", {640, 480}, {0, 0, 640, 480}, {960, 720}, {0, 0, 960, 720}},
        {"shrink 3 across", {640, 480}, {0, 0, 640, 480}, {1920, 1440}, {3.3, 7.1, 1910, 1420}},
        {"shrink 3 across 1280", {1280, 960}, {0, 0, 1280, 960}, {3840, 960}, {1, 0, 3830, 960}},
        {"grow 9 down", {640, 480}, {0, 0, 640, 480}, {2000, 480}, {0, 0, 1920, 50}},
        {"past the picture", {640, 480}, {0, 0, 640, 480}, {640, 480}, {-80.5, -60, 800, 600}},
        {"past right and bottom", {640, 480}, {0, 0, 640, 480}, {640, 480}, {400, 300, 400, 300}},
        {"moved, not scaled", {640, 480}, {0, 0, 640, 480}, {640, 480}, {20.4, 10.6, 640, 480}},
        {"snapshot",
         {121, 77},
         {0, 0, 120.4, 76.6},
         {640, 480},
         {80, 60, 160, 100},
         QImage::Format_ARGB32_Premultiplied},
        {"snapshot half",
         {41, 31},
         {0, 0, 40.5, 30.5},
         {640, 480},
         {200, 100, 81, 61},
         QImage::Format_ARGB32_Premultiplied},
        {"snapshot tiny",
         {7, 5},
         {0, 0, 6.2, 4.9},
         {320, 240},
         {10, 10, 100, 80},
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const ScaleCase& c : cases) {
        // Each case runs with opaque and with translucent source pixels, since alpha has to be
        // scaled and written like the colours.
        for (QImage::Format sourceFormat :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const QImage source =
                RandomPicture(c.source.width(), c.source.height(), sourceFormat, 7);
            // The target starts with random content rather than a plain colour, so writing outside
            // the target rectangle or treating a partly covered edge differently becomes visible.
            QImage fast = RandomPicture(c.target.width(), c.target.height(), c.targetFormat, 3);
            // Copied before either scaler runs, so pixels that neither of them touches compare
            // equal.
            QImage reference = fast.copy();
            ScaleImage(fast, c.targetRect, source, c.sourceRect);
            ScaleImageReference(reference, c.targetRect, source, c.sourceRect);
            const Difference d = Compare(fast, reference);
            // The difference is never negative, so a limit of 0 demands identical pixels. Raising
            // the number would turn this into a tolerance.
            EXPECT_LE(d.most, 0) << c.name << " source format " << sourceFormat << ": " << d.pixels
                                 << " pixels differ, most at " << d.x << "," << d.y;
        }
    }
}

}  // namespace

}  // namespace zorvik
