#include "zorvik/engine/draw/bitmap_container.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cerrno>

#include "common/exceptions.h"
#include "tests/support/animated_gif.h"

namespace zorvik {

namespace {
std::string DataFile(const char* name) {
    return std::string(ZORVIK_TEST_DATA_DIR) + "/" + name;
}

QImage Checkerboard(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, (x + y) % 2 ? 0xffffffffu : 0xff000000u);
        }
    }
    return image;
}
}  // namespace

TEST(BitmapRescale, SizesFollowTheOnePercentRule) {
    // The picture is drawn into (0, 0, w / f, h / f): its last column and row are covered by what
    // that extent reaches into them (`lastColumn`, `lastRow`), and the rest of them stays empty.
    // No side becomes smaller than one pixel, nor is drawn over less.
    struct Case {
        int w, h, maxW, maxH;
        QSize expected;
        double lastColumn, lastRow;
    };
    for (const Case c : {
             Case{1000, 500, 320, 240, {320, 160}, 1, 1},
             Case{323, 240, 320, 240, {323, 240}, 1, 1},
             Case{100, 80, 320, 240, {100, 80}, 1, 1},
             Case{660, 480, 640, 480, {640, 466}, 1, 480 / (660 / 640.0) - 465},
             Case{1000, 1000, 320, 240, {240, 240}, 1, 1},
             Case{324, 240, 320, 240, {320, 238}, 1, 240 / (324 / 320.0) - 237},
             Case{241, 244, 320, 240, {238, 240}, 241 / (244 / 240.0) - 237, 1},
             Case{100000, 1, 320, 240, {320, 1}, 1, 1},
             Case{1, 100000, 320, 240, {1, 240}, 1, 1},
         }) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        QImage picture(c.w, c.h, QImage::Format_ARGB32);
        picture.fill(0xff336699u);
        const QImage scaled = BitmapRescale(picture, c.maxW, c.maxH);
        ASSERT_EQ(scaled.size(), c.expected);
        const int right = scaled.width() - 1, bottom = scaled.height() - 1;
        EXPECT_EQ(scaled.pixel(scaled.width() / 2, scaled.height() / 2), 0xff336699u);
        if (right > 0 && bottom > 0) {
            EXPECT_EQ(scaled.pixel(right - 1, bottom - 1), 0xff336699u);
        }
        const struct {
            int x, y;
            double coverage;
        } edges[] = {{right, 0, c.lastColumn},
                     {0, bottom, c.lastRow},
                     {right, bottom, c.lastColumn * c.lastRow}};
        for (const auto& edge : edges) {
            const QRgb pixel = scaled.pixel(edge.x, edge.y);
            EXPECT_NEAR(qAlpha(pixel), 255 * edge.coverage, 1) << edge.x << "," << edge.y;
            if (edge.coverage > 0.2) {  // the colour of the covered part
                EXPECT_NEAR(qBlue(qUnpremultiply(pixel)), 0x99, 2) << edge.x << "," << edge.y;
            }
        }
    }
}

TEST(BitmapRescale, ShrinkingFiltersInsteadOfSkippingPixels) {
    // A 1-pixel checkerboard shrunk by 3.125 is an even grey everywhere with a real reduction
    // filter; sampling a few source pixels per target pixel would give black and white blotches.
    const QImage scaled = BitmapRescale(Checkerboard(1000, 500), 320, 240);
    ASSERT_EQ(scaled.size(), QSize(320, 160));
    for (int y = 2; y < 158; y += 7) {
        for (int x = 2; x < 318; x += 11) {
            EXPECT_NEAR(qRed(scaled.pixel(x, y)), 128, 12) << x << "," << y;
        }
    }
}

TEST(BitmapContainer, TimedAnimationPicksTheFrameByTime) {
    CBitMapContainer gif;
    gif.LoadBitMap(DataFile("timed.gif"), 320, 240, 1000);  // delays 0, 5, 5 hundredths
    ASSERT_EQ(gif.FrameTotal(), 3u);
    EXPECT_FALSE(gif.Untimed());
    EXPECT_EQ(gif.FrameEnds(), (std::vector<uint32_t>{50, 100, 150}));
    const int item = 0;
    gif.SetClient(&item, 5000);
    struct Case {
        uint32_t now;
        bool shared;
        QRgb colour;
    };
    for (const Case c : {Case{5000 + 120, false, 0xff0000ffu}, Case{5000 + 170, false, 0xffff0000u},
                         Case{5000 + 49, false, 0xffff0000u}, Case{5000 + 50, false, 0xff00ff00u},
                         Case{1000 + 60, true, 0xff00ff00u}, Case{1000 + 149, true, 0xff0000ffu},
                         Case{4000, false, 0xff00ff00u}}) {  // 1000 ms before start: wraps to 60
        EXPECT_EQ(gif.GetBitmap(&item, c.shared, c.now).pixel(4, 4), c.colour)
            << c.now << " shared " << c.shared;
    }
}

TEST(BitmapContainer, UntimedAnimationAdvancesOneFramePerDrawPerItem) {
    CBitMapContainer gif;
    gif.LoadBitMap(DataFile("untimed.gif"), 320, 240, 0);  // delays 7, 0, 0
    ASSERT_EQ(gif.FrameTotal(), 3u);
    EXPECT_TRUE(gif.Untimed());
    const int first = 0, second = 0;
    gif.SetClient(&first, 0);
    gif.SetClient(&second, 0);
    const QRgb order[] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffff0000u};
    for (QRgb expected : order) {
        EXPECT_EQ(gif.GetBitmap(&first, false, 123456).pixel(1, 1), expected);
    }
    EXPECT_EQ(gif.GetBitmap(&second, true, 0).pixel(1, 1), 0xffff0000u) << "own counter";
}

TEST(BitmapContainer, AnimatedWebpHasItsFramesAndDelays) {
    CBitMapContainer webp;
    webp.LoadBitMap(DataFile("anim.webp"), 320, 240, 0);  // two frames of 50 ms
    ASSERT_EQ(webp.FrameTotal(), 2u);
    EXPECT_EQ(webp.FrameEnds(), (std::vector<uint32_t>{50, 100}));
}

TEST(BitmapContainer, ClientsAndReadFailures) {
    CBitMapContainer gif;
    gif.LoadBitMap(DataFile("timed.gif"), 320, 240, 0);
    const int item = 0, stranger = 0;
    gif.SetClient(&item, 0);
    EXPECT_THROW(gif.GetBitmap(&stranger, false, 0), CAppException);
    EXPECT_THROW(gif.ReleaseClient(&stranger), CAppException);
    gif.ReleaseClient(&item);
    EXPECT_FALSE(gif.HasClients());

    QTemporaryDir dir;
    const std::string junk = (dir.path() + "/junk.png").toStdString();
    FILE* f = fopen(junk.c_str(), "w");
    fputs("not a picture", f);
    fclose(f);
    struct Case {
        std::string path;
        uint32_t code;
    };
    for (const Case& c :
         {Case{dir.path().toStdString() + "/missing.png", ENOENT}, Case{junk, EINVAL}}) {
        CBitMapContainer failed;
        try {
            failed.LoadBitMap(c.path, 320, 240, 0);
            FAIL() << c.path;
        } catch (const CGLE& e) {
            EXPECT_STREQ(e.what(), "CBitMapContainer::LoadBitMap Failed LoadBitMap().");
            EXPECT_EQ(e.ErrorCode(), c.code);
        }
    }
}

// Animated pictures keep their frames packed: 500 frames of 640 x 480 (1.2 MB each, 614 MB in all
// if kept whole) take little, whether the frames have few colours or many, and every frame comes
// back exactly as it was read.
TEST(BitmapContainer, AnimatedFramesArePackedAndComeBackExactly) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray gif;
        int frames;
        size_t reduction;  // at least this many times smaller than the whole frames
    };
    for (const Case& c :
         {Case{"plain", MakeAnimatedGif(640, 480, 500, 24, 4), 500, 32},
          Case{"rich", MakeAnimatedGif(640, 480, 40, 64, 4, GifColours::kRich), 40, 2}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.name + ".gif";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.gif);
        file.close();
        CBitMapContainer gif;
        gif.LoadBitMap(path.toStdString(), 640, 480, 0);
        ASSERT_EQ(gif.FrameTotal(), size_t(c.frames));
        EXPECT_EQ(gif.Size(), QSize(640, 480));
        const size_t whole = size_t(c.frames) * 640 * 480 * 4;
        EXPECT_LT(gif.StoredBytes(), whole / c.reduction);
        QImageReader reader(path);
        QImage read;
        for (int i = 0; i < c.frames && reader.read(&read); ++i) {
            if (i % 7 == 0 || i == c.frames - 1) {
                EXPECT_TRUE(gif.Frame(size_t(i)) == BitmapRescale(read, 640, 480)) << "frame " << i;
            }
        }
    }
}

// One picture's frames may take at most the memory limit as kept: past it the load fails with
// the load failure (ENOMEM) instead of taking what the file would want.
TEST(BitmapContainer, PictureBeyondTheMemoryLimitIsNotLoaded) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/rich.gif";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeAnimatedGif(640, 480, 40, 64, 4, GifColours::kRich));
    file.close();
    CBitMapContainer fits;
    fits.LoadBitMap(path.toStdString(), 640, 480, 0);
    CBitMapContainer beyond;
    try {
        beyond.LoadBitMap(path.toStdString(), 640, 480, 0, fits.StoredBytes() - 1);
        FAIL() << "loaded beyond the limit";
    } catch (const CGLE& e) {
        EXPECT_STREQ(e.what(), "CBitMapContainer::LoadBitMap Failed LoadBitMap().");
        EXPECT_EQ(e.ErrorCode(), uint32_t(ENOMEM));
    }
    EXPECT_GT(kPictureMemoryLimit, fits.StoredBytes());
}

}  // namespace zorvik
