/*
 * Tests a picture registry that loads images once per name, shares them between items and draws
 * them, or snapshots of the frame, onto a canvas. Pictures are registered per item, identified by
 * the item's address, while snapshots are addressed by the handle returned when they are created.
 * Drawing onto the output needs a scaleBuffer call on the canvas first. A fake clock, g_now, is
 * shared by the tests and decides which frame of an animated picture is shown. The last test
 * covers a small per-folder text store that is independent of the registry.
 */
#include "zorvik/engine/draw/image_registry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>

#include "common/exceptions.h"
#include "tests/draw/draw_test_support.h"
#include "zorvik/engine/draw/orientation_store.h"

namespace zorvik {

namespace {
// The value survives from one test to the next in the same process, so a test that depends on time
// sets it before its first load.
uint32_t g_now = 0;
uint32_t TestTick() {
    return g_now;
}

std::string DataFile(const char* name) {
    return std::string(ZORVIK_TEST_DATA_DIR) + "/" + name;
}

// The colour depends on both coordinates, with unsigned wrap-around in the products, so a copy
// that is shifted or has its axes swapped does not match by accident.
uint32_t Pattern(uint32_t x, uint32_t y) {
    return (x * 2654435761u) ^ (y * 40503u);
}

struct RegistryFixture : ::testing::Test {
    // Declared before the registry, so it is destroyed after it, and the saved pictures outlive
    // the registry that loaded them.
    QTemporaryDir dir;
    CImageRegistry registry{TestTick};
    // Only the addresses matter: the registry tells items apart by pointer, so these must be two
    // separate objects although their values are equal.
    const int item1 = 0, item2 = 0;

    // The file name is built from the size alone, so asking twice for one size overwrites the same
    // file and yields the same registry name. Tests that need two pictures ask for two sizes.
    std::string SavedPicture(int w, int h) {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(0xff204080u);
        const QString path = dir.path() + QString("/%1x%2.png").arg(w).arg(h);
        picture.save(path);
        return path.toStdString();
    }
};
}  // namespace

TEST_F(RegistryFixture, LoadLimitsToTheFrameSizeAndSharesThePictureBetweenItems) {
    const FrameFormat* vga = FindFrameFormatBySize(640, 480, kLayoutBgrBottomUp);
    const std::string big = SavedPicture(1000, 500);
    registry.loadImage(big, &item1, nullptr);  // no frame yet: 320 x 240
    EXPECT_EQ(registry.getImgSize(big), QSize(320, 160));
    const std::string other = SavedPicture(1280, 480);
    registry.loadImage(other, &item1, vga);
    // Width is the tighter limit: 1280 to 640 halves the picture, so 480 becomes 240 and the
    // proportions are kept.
    EXPECT_EQ(registry.getImgSize(other), QSize(640, 240));

    registry.loadImage(big, &item2, vga);  // already loaded: kept as it is
    registry.unloadImage(big, &item1);
    EXPECT_NE(registry.FindImage(big), nullptr) << "item2 still uses it";
    registry.unloadImage(big, &item2);
    EXPECT_EQ(registry.FindImage(big), nullptr);
}

TEST_F(RegistryFixture, FailureTexts) {
    const std::string picture = SavedPicture(10, 10);
    registry.loadImage(picture, &item1, nullptr);
    // No scaleBuffer is called on this canvas, which is what makes the otherwise valid draw of
    // item1's picture fail below.
    CanvasFixture frame(320, 240, Pattern);
    QTransform m;
    struct Case {
        std::function<void()> action;
        const char* text;
    };
    // The cases run in order on one registry in which the picture belongs to item1 only. The draw
    // for item2 expects a different text from that of an unknown name, so the rejected unload
    // before it must have left the picture loaded.
    const Case cases[] = {
        {[&] { registry.unloadImage("nope", &item1); },
         "Failed unload_image(): called with wrong bitmap name."},
        {[&] { registry.unloadImage(picture, &item2); },
         "Caught an exception while removing animItem."},
        {[&] { registry.getImgSize("nope"); },
         "ERROR CMovique::get_imgSize() get_imgSize() called with wrong bitmap name."},
        {[&] { registry.releaseSnapAnimItem(7); },
         "ERROR CMovique::remove_snapAnimItem() remove_snapAnimItem() called with wrong snap "
         "handle."},
        {[&] { registry.drawImgAnimItem(frame.canvas, "nope", {}, 0, m, &item1); },
         "ERROR CMovique::draw_imgAnimItem() Draw_imgAnimItem() called with wrong bitmap name."},
        {[&] { registry.drawImgAnimItem(frame.canvas, picture, {}, 0, m, &item2); },
         "Caught an exception while drawing new image animItem."},
        {[&] { registry.drawImgAnimItem(frame.canvas, picture, {}, 0, m, &item1); },
         "Failed DrawImage while drawing a bitmap."},  // before scaleBuffer
        {[&] { registry.drawSnapAnimItem(frame.canvas, 3, {}, m); },
         "ERROR CMovique::draw_snapAnimItem() Draw_snapanimItem() called with wrong snap handle."},
        {[&] {
             // This canvas is default-constructed and was never given a frame, so there is nothing
             // to take a snapshot from.
             FrameCanvas outsideAStep;
             registry.createSnapAnimItem(outsideAStep, 0, 0, 10, 10, 1, 1, 0);
         },
         "Failed DrawImage while drawing a snap animItem."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownText(c.action), c.text);
    }
    // A missing file is reported through the exception's error code rather than its text. FAIL
    // ends the test if the load returns normally.
    try {
        registry.loadImage(dir.path().toStdString() + "/missing.png", &item1, nullptr);
        FAIL();
    } catch (const CGLE& e) {
        EXPECT_EQ(e.ErrorCode(), uint32_t{ENOENT});
    }
    // A failed load must leave no entry behind under that name.
    EXPECT_EQ(registry.FindImage(dir.path().toStdString() + "/missing.png"), nullptr);
}

TEST_F(RegistryFixture, AnimationClockStartsWhenTheItemLoads) {
    CanvasFixture frame(320, 240, Pattern);
    g_now = 1000;
    registry.loadImage(DataFile("timed.gif"), &item1, nullptr);
    g_now = 2000;
    registry.loadImage(DataFile("timed.gif"), &item2, nullptr);  // item2's clock starts at 2000
    g_now = 2120;  // item2 is 120 ms in (third frame), the load 1120 ms, that is 70 (second)
    // Each row gives the item, the flag that selects the clock, and the expected colour. With 0
    // the item's own start counts: item2 began at 2000, item1 at 1000. With 1 the picture's first
    // load at 1000 counts, so item2 then shows the same green frame as item1.
    for (auto [item, shared, colour] :
         {std::tuple{&item2, 0, 0x0000ffu}, {&item2, 1, 0x00ff00u}, {&item1, 0, 0x00ff00u}}) {
        scaleBuffer(frame.canvas, 0, 0, 320, 240, 1);
        QTransform m;
        registry.drawImgAnimItem(frame.canvas, DataFile("timed.gif"), {}, uint8_t(shared), m, item);
        EXPECT_EQ(Rgb(frame.canvas.output, 4, 4), colour) << shared;
    }
    g_now = 2150;
    registry.loadImage(DataFile("timed.gif"), &item2, nullptr);  // loading again restarts it
    // Ten milliseconds after the restart at 2150 the first frame, red, is still showing. Counted
    // from the old start at 2000 it would be 160 ms.
    g_now = 2160;
    scaleBuffer(frame.canvas, 0, 0, 320, 240, 1);
    QTransform m;
    registry.drawImgAnimItem(frame.canvas, DataFile("timed.gif"), {}, 0, m, &item2);
    EXPECT_EQ(Rgb(frame.canvas.output, 4, 4), 0xff0000u);
}

// A script that draws one picture twice a frame in two places (and a snapshot twice) keeps a layer
// for each draw: from the third frame on nothing is sampled, and every frame has the pixels that a
// registry drawing it for the first time gives, in both qualities.
TEST_F(RegistryFixture, EachDrawOfAnItemInAFrameKeepsItsOwnLayer) {
    const std::string picture = SavedPicture(12, 9);
    for (uint8_t quality : {uint8_t{1}, uint8_t{0}}) {
        // A new comparison registry for each quality, so no layer made in the other quality can
        // take part in the expected pixels.
        CImageRegistry fresh{TestTick};
        registry.loadImage(picture, &item1, nullptr);
        fresh.loadImage(picture, &item1, nullptr);
        // Both registries run exactly this sequence, so their outputs can be compared directly.
        // The fractional offsets and the rotation force real resampling, and the picture's opacity
        // of 70 lets the frame show through, so a wrong blend is visible too.
        const auto drawFrame = [&](CImageRegistry& r, CanvasFixture& frame, uint32_t snapshot) {
            scaleBuffer(frame.canvas, 0, 0, 320, 240, 0);
            for (double x : {30.25, 170.5}) {
                QTransform m = QTransform::fromTranslate(x, 40.75);
                m.rotate(11);
                r.drawImgAnimItem(frame.canvas, picture, {70, 0, quality}, 0, m, &item1);
                QTransform s = QTransform::fromTranslate(x, 140.5);
                r.drawSnapAnimItem(frame.canvas, snapshot, {100, 0, quality}, s);
            }
        };
        // Both registries take their snapshots from this canvas, which is not drawn on, so the
        // snapshots hold the same pixels.
        CanvasFixture first(320, 240, Pattern);
        const uint32_t snapshot = registry.createSnapAnimItem(first.canvas, 0, 0, 20, 20, 1, 1, 0);
        size_t samplings = 0;
        CanvasFixture frame(320, 240, Pattern);
        const FrameFormat& format = *FindFrameFormatBySize(320, 240, kLayoutBgrBottomUp);
        for (int frameNumber = 0; frameNumber < 4; ++frameNumber) {
            // Starts the next frame on the same canvas, so the draws are counted as those of a new
            // frame and not as the third and fourth of the last one.
            ASSERT_TRUE(
                BeginCanvas(frame.canvas, format, frame.payload.data(), RectF{0, 0, 320, 240}));
            drawFrame(registry, frame, snapshot);
            CanvasFixture want(320, 240, Pattern);
            const uint32_t freshSnapshot =
                fresh.createSnapAnimItem(first.canvas, 0, 0, 20, 20, 1, 1, 0);
            drawFrame(fresh, want, freshSnapshot);
            fresh.releaseSnapAnimItem(freshSnapshot);
            EXPECT_EQ(frame.canvas.output, want.canvas.output)
                << "frame " << frameNumber << " quality " << int(quality);
            // The count is read after the third frame and compared after the fourth, so equality
            // means that the fourth frame sampled nothing.
            if (frameNumber == 2) {
                samplings = registry.Layers().Samplings();
            }
        }
        EXPECT_EQ(registry.Layers().Samplings(), samplings) << "quality " << int(quality);
        // The registry is used for both qualities, so the snapshot and the picture are dropped
        // here and the next round creates them again.
        registry.releaseSnapAnimItem(snapshot);
        registry.unloadImage(picture, &item1);
    }
}

TEST_F(RegistryFixture, ZoomedFlagPicksTheZoomedOrTheUnzoomedFrame) {
    // Left half red, right half blue; zooming onto the right half makes the zoomed frame blue.
    CanvasFixture frame(320, 240,
                        [](uint32_t x, uint32_t) { return x < 160 ? 0xff0000u : 0x0000ffu; });
    // The 160 x 240 right half is stretched over the whole output area. Position (10, 10) is
    // therefore blue in the zoomed frame but still red in the unzoomed one.
    scaleBuffer(frame.canvas, 160, 0, 160, 240, 1);
    for (auto [zoomed, colour] : {std::pair{uint8_t{0}, 0xff0000u}, {uint8_t{1}, 0x0000ffu}}) {
        const uint32_t handle =
            registry.createSnapAnimItem(frame.canvas, 10, 10, 4, 4, 1, 1, zoomed);
        EXPECT_EQ(Rgb(*registry.FindSnapshot(handle), 1, 1), colour) << int(zoomed);
        QTransform m = QTransform::fromTranslate(100, 100);
        // The output is not reset between the rounds: the first leaves red at (101, 101), so the
        // second passes only if it really paints blue over it.
        drawBufferAnimItem(frame.canvas, 10, 10, 4, 4, {}, zoomed, m);
        EXPECT_EQ(Rgb(frame.canvas.output, 101, 101), colour) << int(zoomed);
    }
}

TEST_F(RegistryFixture, SnapshotOfARectangleCoversItAgain) {
    CanvasFixture vga(640, 480, Pattern);
    const uint32_t first = registry.createSnapAnimItem(vga.canvas, 40, 30, 50, 20, 1, 1, 0);
    // Script coordinates span 320 x 240, so on a 640 x 480 frame each unit is two pixels: 50 x 20
    // becomes 100 x 40, starting at pixel (80, 60).
    EXPECT_EQ(registry.FindSnapshot(first)->size(), QSize(100, 40));
    scaleBuffer(vga.canvas, 0, 0, 320, 240, 1);
    QTransform there = QTransform::fromTranslate(40, 30);
    registry.drawSnapAnimItem(vga.canvas, first, {}, there);
    // The window reaches beyond the snapshot on all four sides, so one that is shifted or too
    // large is caught as well. Outside it the output must be black, as scaleBuffer left it. The
    // assertion stops at the first wrong pixel instead of reporting thousands.
    for (int y = 50; y < 110; ++y) {
        for (int x = 70; x < 200; ++x) {
            const bool inside = x >= 80 && x < 180 && y >= 60 && y < 100;
            ASSERT_EQ(Rgb(vga.canvas.output, x, y),
                      inside ? Rgb(FramePicture(vga.canvas), x, y) : 0u)
                << x << "," << y;
        }
    }
    // Wipes the first draw, so that the black pixel just past the corner at (100, 40) proves the
    // snapshot's size.
    scaleBuffer(vga.canvas, 0, 0, 320, 240, 1);
    QTransform identity;
    registry.drawSnapAnimItem(vga.canvas, first, {}, identity);
    EXPECT_EQ(Rgb(vga.canvas.output, 0, 0), Rgb(FramePicture(vga.canvas), 80, 60));
    EXPECT_EQ(Rgb(vga.canvas.output, 99, 39), Rgb(FramePicture(vga.canvas), 179, 99));
    EXPECT_EQ(Rgb(vga.canvas.output, 100, 40), 0u);

    // The enlargement multiplies the frame's factor of two: 10.5 * 2 * 2 = 42 across and 10 * 2 *
    // 1.5 = 30 down.
    const uint32_t enlarged = registry.createSnapAnimItem(vga.canvas, 0, 0, 10.5f, 10, 2, 1.5f, 1);
    EXPECT_EQ(registry.FindSnapshot(enlarged)->size(), QSize(42, 30));
    registry.releaseSnapAnimItem(first);
    // The first handle has just been released, yet the third creation continues the count.
    EXPECT_EQ(registry.createSnapAnimItem(vga.canvas, 0, 0, 1, 1, 1, 1, 0), 2u) << "never reused";
    // Clearing drops the snapshots but not the handle counter, so an old handle can't come to mean
    // a new snapshot.
    registry.Clear();
    EXPECT_EQ(registry.FindSnapshot(enlarged), nullptr);
    EXPECT_EQ(registry.createSnapAnimItem(vga.canvas, 0, 0, 1, 1, 1, 1, 0), 3u);
}

TEST(OrientationStore, NoneUntilStoredThenTheTextUpToItsFirstZero) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    EXPECT_FALSE(get_pic_orientation_pickle(folder).has_value());
    ASSERT_TRUE(set_pic_orientation_pickle(folder, "(dp0\nS'a.jpg'\np1\nI90\ns."));
    EXPECT_EQ(get_pic_orientation_pickle(folder), "(dp0\nS'a.jpg'\np1\nI90\ns.");
    // The explicit length keeps the zero byte and what follows it in the string. Without it the
    // constructor would stop at the zero and the test would store just "ab".
    ASSERT_TRUE(set_pic_orientation_pickle(folder, std::string("ab\0cd", 5)));
    EXPECT_EQ(get_pic_orientation_pickle(folder), "ab");
    // A folder that does not exist is reported by the return value, not by an exception.
    EXPECT_FALSE(set_pic_orientation_pickle(folder + "/no/such/folder", "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture_orientation.db"})
        << "no temporary file is left behind";
}

}  // namespace zorvik
