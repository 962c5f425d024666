// The face tracker: its maps, its measurement rules and clocks, the zoom target and the gliding
// zoom, on frames of both layouts and on hand-made difference maps.
#include "zorvik/pipeline/tracker/face_tracker.h"

#include <gtest/gtest.h>

#include "frame/pixel.h"
#include "tests/filters/test_support.h"

namespace zorvik {

// Readable rectangles in failure messages.
std::ostream& operator<<(std::ostream& os, const RectU& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
std::ostream& operator<<(std::ostream& os, const RectD& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

constexpr uint32_t kStartMs = 1000000;

struct Tracker {
    std::shared_ptr<CManualTickSource> clock = std::make_shared<CManualTickSource>(kStartMs);
    CFaceTracker tracker{clock};
};

// A 40 x 30 difference map (a 320 x 240 frame) with the cells of `cells` set to `value`.
struct Map {
    std::vector<uint8_t> cells = std::vector<uint8_t>(40 * 30, 0);
    void Fill(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1, uint8_t value) {
        for (uint32_t r = r0; r < r1; ++r) {
            for (uint32_t c = c0; c < c1; ++c) {
                cells[r * 40 + c] = value;
            }
        }
    }
    ConstFrameView View() const { return {cells.data(), MakeMapFormat(40, 30)}; }
};

const FrameFormat kFrame = MakeMapFormat(320, 240);  // only width and height are used

class FaceTrackerFrames : public ::testing::TestWithParam<uint32_t> {
protected:
    FrameFormat Format() const { return FormatOf(320, 240, GetParam()); }
    // A grey background, with a bright head over columns 120..199 and rows 40..159 when asked.
    std::vector<uint8_t> Scene(bool head) const {
        const FrameFormat format = Format();
        auto frame = GetParam() == kLayoutBgrBottomUp ? UniformFrame(format, 100, 100, 100)
                                                      : UniformFrame(format, 100, 128, 128);
        if (head) {
            for (uint32_t y = 40; y < 160; ++y) {
                for (uint32_t x = 120; x < 200; ++x) {
                    StorePixel(FrameView{frame.data(), format}, 0xE0E0E0, x, y);
                }
            }
        }
        return frame;
    }
};

TEST_P(FaceTrackerFrames, TheFirstFrameGivesAnEmptyMapAndTheWholeFrame) {
    Tracker t;
    const auto frame = SyntheticFrame(Format());
    const TrackerResult r = t.tracker.Track(ConstFrameView{frame.data(), Format()}, 0);
    ASSERT_EQ(r.map.Width(), 40u);
    ASSERT_EQ(r.map.Height(), 30u);
    for (uint32_t i = 0; i < r.map.Length(); ++i) {
        ASSERT_EQ(r.map.data[i], 0) << i;
    }
    const ConstFrameView reference = t.tracker.ReferenceMap();
    EXPECT_TRUE(std::equal(reference.data, reference.data + 1200, t.tracker.CurrentMap().data));
    EXPECT_EQ(r.fast, (RectU{0, 0, 320, 240}));
    EXPECT_EQ(r.slow, (RectU{0, 0, 318, 240})) << "one entry per edge, bins of 3 and 2 pixels";
    EXPECT_EQ(r.zoomTarget, (RectU{0, 0, 320, 240}));
    EXPECT_EQ(r.zoom, (RectD{0, 0, 320, 240}));
}

TEST_P(FaceTrackerFrames, BrightnessMapAveragesEachCell) {
    const FrameFormat format = Format();
    auto frame = Scene(false);
    // One cell (column 2, row 1: pixels 16..23 x 8..15) white.
    for (uint32_t y = 8; y < 16; ++y) {
        for (uint32_t x = 16; x < 24; ++x) {
            StorePixel(FrameView{frame.data(), format}, 0xFFFFFF, x, y);
        }
    }
    std::vector<uint8_t> map;
    BrightnessScratch scratch;
    BuildBrightnessMap(ConstFrameView{frame.data(), format}, map, scratch);
    ASSERT_EQ(map.size(), 1200u);
    const int grey = GetParam() == kLayoutBgrBottomUp ? 100 : 98;  // Y 100 is RGB 98
    EXPECT_EQ(map[0], grey);
    EXPECT_EQ(map[1 * 40 + 2], 255);
    EXPECT_EQ(map[1 * 40 + 3], grey);
}

TEST_P(FaceTrackerFrames, AHeadEnteringAStillSceneIsMeasuredAndTheSlowFaceFollows) {
    Tracker t;
    const FrameFormat format = Format();
    const auto empty = Scene(false), head = Scene(true);
    TrackerResult r;
    for (int i = 0; i < 25; ++i) {  // one second of background at 25 frames a second
        r = t.tracker.Track(ConstFrameView{empty.data(), format}, 0);
        t.clock->AdvanceMs(40);
    }
    EXPECT_EQ(r.fast, (RectU{0, 0, 318, 240})) << "no measurement: the recent whole frames";
    r = t.tracker.Track(ConstFrameView{head.data(), format}, 0);
    // Rows 5..19 and columns 15..24 differ; the head is the top 45 % of the rows below its top,
    // and 1.2 times as tall as wide.
    EXPECT_EQ(r.fast, (RectU{120, 40, 200, 136}));
    EXPECT_EQ(r.slow, (RectU{0, 0, 318, 240})) << "one measurement among 26 whole frames";
    // The slow face gives the old entries up after ten seconds and settles on the head.
    for (int i = 0; i < 300; ++i) {
        t.clock->AdvanceMs(40);
        r = t.tracker.Track(ConstFrameView{head.data(), format}, 0);
    }
    EXPECT_EQ(r.slow, (RectU{120, 40, 198, 136})) << r.slow;
    // The zoom target frames the head (level 0: 1.5 times its size at the frame's aspect).
    EXPECT_EQ(r.zoomTarget.right - r.zoomTarget.left, 192u);  // 1.5 x 96 high, at 4:3
    EXPECT_LE(r.zoomTarget.left, 120u);
    EXPECT_GE(r.zoomTarget.right, 198u);
    EXPECT_EQ(r.zoom.left, r.zoomTarget.left) << "reached long ago";
}

TEST_P(FaceTrackerFrames, AZoomLevelChangeMovesTheTargetAtOnceAndTheZoomGlidesThreeSeconds) {
    Tracker t;
    const FrameFormat format = Format();
    const auto empty = Scene(false), head = Scene(true);
    for (int i = 0; i < 25; ++i) {
        t.tracker.Track(ConstFrameView{empty.data(), format}, 0);
        t.clock->AdvanceMs(40);
    }
    TrackerResult r;
    for (int i = 0; i < 400; ++i) {  // sixteen seconds of a still head: everything settles
        r = t.tracker.Track(ConstFrameView{head.data(), format}, 0);
        t.clock->AdvanceMs(40);
    }
    const RectU level0 = r.zoomTarget;
    ASSERT_EQ(r.zoom, (RectD{double(level0.left), double(level0.top), double(level0.right),
                             double(level0.bottom)}));
    r = t.tracker.Track(ConstFrameView{head.data(), format}, 2);
    const RectU level2 = r.zoomTarget;
    ASSERT_NE(level2, level0) << "recomputed at once";
    EXPECT_EQ(r.zoom.left, level0.left) << "the glide starts where the zoom stands";
    for (uint32_t frame = 1; frame <= 80; ++frame) {
        t.clock->AdvanceMs(40);
        r = t.tracker.Track(ConstFrameView{head.data(), format}, 2);
        ASSERT_EQ(r.zoomTarget, level2) << "frame " << frame;
        const double k = std::min(frame * 40, 3000u) / 3000.0;
        EXPECT_DOUBLE_EQ(r.zoom.left, level2.left * k + level0.left * (1 - k)) << "frame " << frame;
        EXPECT_DOUBLE_EQ(r.zoom.bottom, level2.bottom * k + level0.bottom * (1 - k));
    }
    EXPECT_EQ(r.zoom.right, level2.right) << "arrived after three seconds";
}

TEST_P(FaceTrackerFrames, TheReferenceIsRefreshedOnAStrongChangeAndEveryFiftySeconds) {
    Tracker t;
    const FrameFormat format = Format();
    const auto empty = Scene(false), head = Scene(true);
    auto cell = [](ConstFrameView map) { return map.data[10 * 40 + 20]; };  // inside the head
    t.tracker.Track(ConstFrameView{empty.data(), format}, 0);
    const uint8_t background = cell(t.tracker.ReferenceMap());
    for (int i = 0; i < 10; ++i) {
        t.clock->AdvanceMs(40);
        t.tracker.Track(ConstFrameView{empty.data(), format}, 0);
        ASSERT_EQ(cell(t.tracker.ReferenceMap()), background);
    }
    // The head makes the difference spread above 150: the reference takes the smoothed map, the
    // old reference stays as the previous one, and the larger difference (to it) is the result.
    t.clock->AdvanceMs(40);
    const TrackerResult r = t.tracker.Track(ConstFrameView{head.data(), format}, 0);
    EXPECT_EQ(cell(t.tracker.ReferenceMap()), cell(t.tracker.CurrentMap()));
    EXPECT_EQ(cell(t.tracker.PreviousReferenceMap()), background);
    EXPECT_EQ(cell(r.map), cell(t.tracker.CurrentMap()) - background);
    // A still scene keeps its reference up to 50 seconds, then takes the smoothed map again.
    Tracker still;
    auto dim = empty;
    still.tracker.Track(ConstFrameView{dim.data(), format}, 0);
    const FrameView view{dim.data(), format};
    for (uint32_t y = 0; y < format.height; ++y) {
        for (uint32_t x = 0; x < format.width; ++x) {
            StorePixel(view, 0x686868, x, y);  // a slightly brighter room, no spread
        }
    }
    still.clock->AdvanceMs(50000);
    still.tracker.Track(ConstFrameView{dim.data(), format}, 0);
    const uint8_t before = cell(still.tracker.ReferenceMap());
    still.clock->AdvanceMs(1);
    still.tracker.Track(ConstFrameView{dim.data(), format}, 0);
    EXPECT_EQ(cell(still.tracker.ReferenceMap()), cell(still.tracker.CurrentMap()));
    EXPECT_NE(cell(still.tracker.ReferenceMap()), before);
}

TEST_P(FaceTrackerFrames, ADisturbedPeriodOfThreeSecondsRestartsTheMaps) {
    Tracker t;
    const FrameFormat format = Format();
    const auto empty = Scene(false);
    auto brighter = GetParam() == kLayoutBgrBottomUp ? UniformFrame(format, 200, 200, 200)
                                                     : UniformFrame(format, 200, 128, 128);
    t.tracker.Track(ConstFrameView{empty.data(), format}, 0);
    // The light changes: every cell differs, the frames are disturbed.
    const uint8_t target = GetParam() == kLayoutBgrBottomUp ? 200 : 214;  // Y 200 is RGB 214
    for (uint32_t sinceMs : {0u, 1000u, 2000u, 3000u, 3001u}) {
        t.clock->SetMs(kStartMs + 1000 + sinceMs);
        const TrackerResult r = t.tracker.Track(ConstFrameView{brighter.data(), format}, 0);
        const uint8_t current = t.tracker.CurrentMap().data[0];
        if (sinceMs <= 3000) {
            EXPECT_LT(current, target) << sinceMs << " ms: still blending";
            EXPECT_GT(r.map.data[0], 4);
        } else {
            EXPECT_EQ(current, target) << "restarted";
            EXPECT_EQ(r.map.data[0], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, FaceTrackerFrames,
                         ::testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420),
                         [](const auto& p) { return "Layout" + std::to_string(p.param); });

TEST(FaceTracker, MeasuresTheHeadAsTheUpperPartOfTheRegion) {
    struct Case {
        const char* name;
        uint32_t c0, r0, c1, r1;
        RectU expected;  // {0, 0, 0, 0}: no measurement (the whole frame from empty histories)
    };
    const RectU none{0, 0, 320, 240};
    const Case cases[] = {
        {"head and shoulders", 10, 6, 30, 30, {80, 48, 240, 240}},
        {"a small head", 18, 4, 22, 12, {144, 32, 176, 64}},  // 1.2 x its 4 cells tall
        {"narrower than 3 cells", 18, 4, 20, 20, none},
        {"a single row", 10, 4, 30, 5, none},
        {"more than 40 % of the cells", 0, 1, 40, 14, none},
    };
    for (const Case& c : cases) {
        Tracker t;
        Map map;
        map.Fill(c.c0, c.r0, c.c1, c.r1, 9);
        EXPECT_EQ(t.tracker.FindFaceRect(kFrame, map.View()), c.expected) << c.name;
    }
}

TEST(FaceTracker, ADisturbedMapPausesMeasuringForOneSecond) {
    for (const char* disturbance : {"top row", "left column", "right column", "40 % active"}) {
        Tracker t;
        Map disturbed, head;
        const std::string d = disturbance;
        if (d == "top row") {
            disturbed.Fill(0, 0, 27, 1, 4);  // 27 of 40 > 0.667
        } else if (d == "left column") {
            disturbed.Fill(0, 0, 1, 21, 4);  // 21 of 30 > 0.667
        } else if (d == "right column") {
            disturbed.Fill(39, 5, 40, 26, 4);
        } else {
            disturbed.Fill(5, 2, 35, 19, 4);  // 510 of 1200 cells
        }
        head.Fill(18, 4, 22, 12, 9);
        const RectU measured{144, 32, 176, 64}, whole{0, 0, 320, 240};
        EXPECT_EQ(t.tracker.FindFaceRect(kFrame, disturbed.View()), whole) << d;
        t.clock->AdvanceMs(999);
        EXPECT_EQ(t.tracker.FindFaceRect(kFrame, head.View()), whole) << d << ": within the second";
        t.clock->AdvanceMs(1);
        EXPECT_EQ(t.tracker.FindFaceRect(kFrame, head.View()), measured) << d << ": after it";
    }
    // Just below the limits nothing is disturbed (and cells below 8 are no part of the head).
    Tracker t;
    Map quiet;
    quiet.Fill(0, 0, 26, 1, 4);
    quiet.Fill(0, 0, 1, 20, 4);
    quiet.Fill(18, 4, 22, 12, 9);
    EXPECT_EQ(t.tracker.FindFaceRect(kFrame, quiet.View()), (RectU{144, 32, 176, 64}));
}

TEST(FaceTracker, ZoomTargetSizesAndTheLevelTwoFloor) {
    struct Case {
        uint32_t level;
        RectU slow;
        RectU expected;
    };
    const Case cases[] = {
        // 120 x 120 face: level 0 -> 1.5 x = 180 high, 240 wide at 4:3; the centre a quarter of
        // the added height below the face's centre (double arithmetic: 0.2 is a hair short).
        {0, {100, 60, 220, 180}, {40, 45, 280, 225}},
        {1, {100, 60, 220, 180}, {52, 49, 268, 211}},
        {2, {100, 60, 220, 180}, {64, 53, 256, 197}},
        // A tiny face at level 2: no smaller than half the frame, kept inside the frame.
        {2, {150, 100, 170, 120}, {80, 50, 240, 170}},
        {2, {0, 200, 20, 240}, {0, 120, 160, 240}},
    };
    for (const Case& c : cases) {
        Tracker t;
        EXPECT_EQ(t.tracker.ZoomTarget(kFrame, c.slow, c.level), c.expected)
            << "level " << c.level << " slow " << c.slow;
    }
    // The target stays while the face stays inside it and the level stays; a level change
    // recomputes it at once.
    Tracker t;
    const RectU face{100, 60, 220, 180};
    const RectU level0 = t.tracker.ZoomTarget(kFrame, face, 0);
    EXPECT_EQ(t.tracker.ZoomTarget(kFrame, RectU{105, 62, 215, 178}, 0), level0);
    EXPECT_EQ(t.tracker.ZoomTarget(kFrame, face, 5), (RectU{64, 53, 256, 197}));  // 5 mod 3 = 2
    // A much smaller face shrinks the target.
    EXPECT_EQ(t.tracker.ZoomTarget(kFrame, RectU{130, 90, 190, 150}, 2), (RectU{80, 62, 240, 182}));
}

TEST(FaceTracker, TheZoomGlidesToItsTargetInThreeSeconds) {
    Tracker t;
    const RectU whole{0, 0, 320, 240}, target{80, 60, 240, 180};
    EXPECT_EQ(t.tracker.SmoothZoom(kFrame, whole), (RectD{0, 0, 320, 240}));
    EXPECT_EQ(t.tracker.SmoothZoom(kFrame, target), (RectD{0, 0, 320, 240}))
        << "the new target starts its glide from here";
    struct Step {
        uint32_t afterMs;
        RectD expected;
    };
    const Step steps[] = {{750, {20, 15, 300, 225}},
                          {1500, {40, 30, 280, 210}},
                          {3000, {80, 60, 240, 180}},
                          {4500, {80, 60, 240, 180}}};
    uint32_t elapsed = 0;
    for (const Step& s : steps) {
        t.clock->AdvanceMs(s.afterMs - elapsed);
        elapsed = s.afterMs;
        EXPECT_EQ(t.tracker.SmoothZoom(kFrame, target), s.expected) << s.afterMs << " ms";
    }
    // A new target mid-way starts from where the zoom stands.
    t.clock->AdvanceMs(1500);
    EXPECT_EQ(t.tracker.SmoothZoom(kFrame, whole), (RectD{80, 60, 240, 180}));
    t.clock->AdvanceMs(1500);
    EXPECT_EQ(t.tracker.SmoothZoom(kFrame, whole), (RectD{40, 30, 280, 210}));
}

TEST(FaceTracker, ANewTargetEarlyInAGlideAlongTheRightEdgeGlidesOnFromWhereTheZoomStood) {
    Tracker t;
    const RectU whole{0, 0, 320, 240}, first{80, 60, 320, 240}, second{100, 70, 320, 240};
    t.tracker.SmoothZoom(kFrame, whole);
    t.tracker.SmoothZoom(kFrame, first);
    t.clock->AdvanceMs(25);  // 320 x k + 320 x (1 - k) comes out a rounding step above 320
    const RectD start = t.tracker.SmoothZoom(kFrame, second);
    EXPECT_NEAR(start.left, 80 * 25 / 3000.0, 1e-9);
    t.clock->AdvanceMs(1500);
    const RectD halfway = t.tracker.SmoothZoom(kFrame, second);
    EXPECT_NEAR(halfway.left, (100 + start.left) / 2, 1e-9) << "not restarted from the whole frame";
    EXPECT_NEAR(halfway.right, 320, 1e-9);
}

TEST(EdgeHistory, RobustEdgeIsTheMeanOfTheMiddleThird) {
    struct Case {
        std::vector<uint32_t> values;
        uint32_t range, expected;
    };
    const Case cases[] = {
        {{}, 320, 0},
        {{100}, 320, 99},  // bins of 3: 100 falls into bin 33
        {{100, 100}, 320, 0},
        {{10, 20, 300}, 320, 18},
        {{0, 50, 60, 70, 320, 320}, 320, 64},  // bins 20 and 23 of 3 pixels
        {{240, 240, 240}, 240, 240},
    };
    for (const Case& c : cases) {
        CEdgeHistory history;
        for (uint32_t v : c.values) {
            history.Add(kStartMs, v);
        }
        EXPECT_EQ(RobustEdge(history, c.range), c.expected) << c.values.size() << " values";
    }
}

TEST(EdgeHistory, ForgetsAfterTenSecondsAndKeepsTheNewest299) {
    CEdgeHistory history;
    history.Add(kStartMs, 1);
    history.Add(kStartMs + 5000, 2);
    history.Prune(kStartMs + 10000);
    EXPECT_EQ(history.Count(), 2u) << "exactly ten seconds old stays";
    history.Prune(kStartMs + 10001);
    ASSERT_EQ(history.Count(), 1u);
    EXPECT_EQ(history.At(0).value, 2u);
    history.Prune(kStartMs + 20000);
    EXPECT_EQ(history.Count(), 0u);
    for (uint32_t i = 0; i < 700; ++i) {  // wraps the ring twice
        history.Add(kStartMs + 20000 + i, i);
    }
    ASSERT_EQ(history.Count(), 299u);
    EXPECT_EQ(history.At(0).value, 401u);
    EXPECT_EQ(history.At(298).value, 699u);
    history.Prune(kStartMs + 40000);
    EXPECT_EQ(history.Count(), 0u);
    history.Add(kStartMs + 40000, 5);  // usable after emptying at any ring position
    EXPECT_EQ(history.Count(), 1u);
}

}  // namespace

}  // namespace zorvik
