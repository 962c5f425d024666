// CFrameProcessor::ProcessFrame in both layouts: format lookup, the held frame, the switches,
// the engine hand-off, the face drawing and the golden output of every filter.
#include "zorvik/pipeline/frame_processor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/exceptions.h"

#include "frame/pixel.h"
#include "tests/filters/test_support.h"
#include "zorvik/pipeline/filters/edge_detect.h"
#include "zorvik/pipeline/filters/frame_mark.h"
#include "zorvik/pipeline/filters/invert.h"
#include "zorvik/pipeline/filters/solarize.h"

namespace zorvik {

namespace {

constexpr uint32_t kStartMs = 1000000;

// An engine that records what it is handed and paints its output 0x42; inactive until told.
class ProbeEngine final : public IFrameEngine {
public:
    bool IsActive() override { return active; }
    void DrawFrame(uint32_t reader, const TrackingInfo& frameInfo, uint8_t* frame, uint8_t* output,
                   const FrameFormat& format) override {
        ++calls;
        readerId = reader;
        info = frameInfo;
        picture.assign(frame, frame + format.length);
        std::memset(output, 0x42, format.length);
    }
    uint32_t AddReader() override { return 0; }
    void RemoveReader(uint32_t) override {}
    void LoadScript(const std::string&) override {}
    void ShutdownScript(const std::string&) override {}

    bool active = false;
    int calls = 0;
    uint32_t readerId = 0;
    TrackingInfo info;
    std::vector<uint8_t> picture;
};

class FrameProcessorTest : public ::testing::TestWithParam<uint32_t> {
protected:
    FrameProcessorTest()
        : switches(MakeRef<FilterSwitches>()),
          ticks(std::make_shared<CManualTickSource>(kStartMs)),
          processor(switches, engine, ticks) {}

    FrameFormat Format(uint32_t w = 160, uint32_t h = 120) const {
        return FormatOf(w, h, GetParam());
    }
    std::vector<uint8_t> Process(std::vector<uint8_t> in, uint32_t status = 0) {
        std::vector<uint8_t> out(in.size(), 0xAA);
        processor.ProcessFrame(status, out.data(), in.data(), static_cast<uint32_t>(in.size()), 7);
        ticks->AdvanceMs(40);
        return out;
    }
    static std::vector<uint8_t> Marked(std::vector<uint8_t> frame) {
        MarkFrame(frame.data(), static_cast<uint32_t>(frame.size()));
        return frame;
    }

    CRefPtr<FilterSwitches> switches;
    std::shared_ptr<CManualTickSource> ticks;
    ProbeEngine engine;
    CFrameProcessor processor;
};

TEST_P(FrameProcessorTest, LengthsOutsideTheTableAreBadImageModeAndWriteNothing) {
    for (uint32_t length : {0u, 100u, Format().length + 1, 1280u * 960 * 4}) {
        std::vector<uint8_t> in(length + 1, 1), out(length + 1, 0xAA);
        try {
            processor.ProcessFrame(0, out.data(), in.data(), length, 0);
            ADD_FAILURE() << "accepted " << length;
        } catch (const CBadParam& error) {
            EXPECT_STREQ(error.what(), "Bad Image mode");
        }
        EXPECT_EQ(out, std::vector<uint8_t>(length + 1, 0xAA));
    }
}

TEST_P(FrameProcessorTest, WithEverySwitchOffOnlyTheMarkChanges) {
    const auto in = SyntheticFrame(Format());
    const auto out = Process(in);
    EXPECT_EQ(out, Marked(in));
    EXPECT_FALSE(IsMarkedFrame(in.data(), Format().length)) << "the synthetic frame is unmarked";
    EXPECT_EQ(processor.LastTrackingInfo().active, 0u);
    EXPECT_EQ(processor.LastTrackingInfo().bufferRect.width, 160.f);
    EXPECT_EQ(processor.LastTrackingInfo().zoomRect.width, 0.f);
}

TEST_P(FrameProcessorTest, HoldStatusBeforeAnyFrameAnswersWithTheMarkedInput) {
    switches->inverse = true;
    const auto in = SyntheticFrame(Format());
    EXPECT_EQ(Process(in, kFrameStatusHoldFrame), Marked(in)) << "nothing else runs";
}

TEST_P(FrameProcessorTest, AProducedFrameFedBackIsAnsweredWithTheHeldFrame) {
    switches->solarize = true;
    const auto first = Process(SyntheticFrame(Format(), 1));
    // Fed back: the hold starts, and the answer is that frame itself, byte for byte.
    EXPECT_EQ(Process(first), first);
    // From now on every produced frame is held: the next marked input gets the newest output.
    const auto second = Process(SyntheticFrame(Format(), 2));
    EXPECT_NE(second, first);
    EXPECT_EQ(Process(Marked(RandomBytes(Format().length, 9))), second);
    EXPECT_EQ(Process(SyntheticFrame(Format(), 3), kFrameStatusHoldFrame), Process(first));
    // A new format replaces the held frame by a marked copy of its input.
    const auto bigger = SyntheticFrame(Format(320, 240));
    EXPECT_EQ(Process(bigger, kFrameStatusHoldFrame), Marked(bigger));
}

TEST_P(FrameProcessorTest, FiltersRunInTheirOrderOnTheInput) {
    const FrameFormat format = Format();
    switches->edgeDetection = true;
    switches->solarize = true;
    switches->inverse = true;
    auto in = SyntheticFrame(format, 4);
    auto expected = in;
    EdgeDetectReference(FrameView{expected.data(), format});
    Solarize(FrameView{expected.data(), format});
    Invert(FrameView{expected.data(), format});
    std::vector<uint8_t> out(format.length);
    processor.ProcessFrame(0, out.data(), in.data(), format.length, 0);
    EXPECT_EQ(out, Marked(expected));
    EXPECT_EQ(in, expected) << "without the noise filter the filters work on the input itself";
}

TEST_P(FrameProcessorTest, FaceTrackingOnAFirstFrameCopiesItAndReportsTheWholeFrame) {
    switches->faceTracking = true;
    const auto in = SyntheticFrame(Format());
    EXPECT_EQ(Process(in), Marked(in));
    const TrackingInfo& info = processor.LastTrackingInfo();
    EXPECT_EQ(info.active, 1u);
    EXPECT_EQ(info.zoomRect.x, 0.f);
    EXPECT_EQ(info.zoomRect.width, 160.f);
    EXPECT_EQ(info.zoomRect.height, 120.f);
    EXPECT_EQ(info.fastFaceRect.width, 160.f);
    EXPECT_EQ(info.fastFaceRect.height, 120.f);
    // The slow rectangle: the robust mean of one entry per edge (160 wide: bins of 1 pixel).
    EXPECT_EQ(info.slowFaceRect.width, 160.f);
    EXPECT_EQ(info.slowFaceRect.height, 120.f);
}

TEST_P(FrameProcessorTest, ShowFaceLocationAndDebugSwitchesDrawIntoTheFrame) {
    const FrameFormat format = Format();
    switches->faceTracking = true;
    switches->showFaceLocation = true;
    switches->debugSwitch1 = true;
    const auto in = UniformFrame(format, 120, GetParam() == kLayoutBgrBottomUp ? 120 : 128,
                                 GetParam() == kLayoutBgrBottomUp ? 120 : 128);
    const auto out = Process(in);
    const ConstFrameView view{out.data(), format};
    // The slow face (the frame, 159 wide) in blue: its top edge runs along row 0 past the
    // thumbnails, its right edge down column 159.
    const uint32_t blue = GetParam() == kLayoutBgrBottomUp ? kColourBlue : FetchPixel(view, 100, 0);
    if (GetParam() == kLayoutPlanar420) {
        EXPECT_EQ(out[PixelOffset(format, 100, 0, 0)], RgbToYuv(0, 0, 255).y);
    } else {
        EXPECT_EQ(FetchPixel(view, 100, 0), kColourBlue);
    }
    EXPECT_EQ(FetchPixel(view, 159, 60), blue);
    // Thumbnails: the difference map (all 0 on a first frame) at the top left, black; below it the
    // map blended with the reference (the frame's grey, 120): 120 * 100 >> 8 = 46.
    const uint32_t rows = processor.FaceTracker().ReferenceMap().Height();
    ASSERT_EQ(rows, 30u);
    const uint32_t black = FetchPixel(view, 5, 5);
    const uint32_t blended = FetchPixel(view, 5, rows + 5);
    if (GetParam() == kLayoutBgrBottomUp) {
        EXPECT_EQ(black, 0u);
        EXPECT_EQ(blended, 46u * 0x010101u);
    } else {
        EXPECT_EQ(out[PixelOffset(format, 5, 5, 0)], RgbToYuv(0, 0, 0).y);
        EXPECT_EQ(out[PixelOffset(format, 5, rows + 5, 0)], RgbToYuv(46, 46, 46).y);
    }
    EXPECT_EQ(out[PixelOffset(format, 100, 60, 0)], in[PixelOffset(format, 100, 60, 0)]);
}

// A stand-in engine: records what it was handed and paints the output.
TEST_P(FrameProcessorTest, AnActiveEngineReceivesThePictureAndWritesTheOutput) {
    const FrameFormat format = Format();
    const auto in = SyntheticFrame(format);
    EXPECT_EQ(Process(in), Marked(in)) << "an inactive engine is not called";
    EXPECT_EQ(engine.calls, 0);

    engine.active = true;
    switches->inverse = true;
    switches->faceTracking = true;
    const auto out = Process(in);
    ASSERT_EQ(engine.calls, 1);
    EXPECT_EQ(engine.readerId, 7u);
    auto inverted = in;
    Invert(FrameView{inverted.data(), format});
    EXPECT_EQ(engine.picture, inverted);
    EXPECT_EQ(engine.info.active, 1u);
    EXPECT_EQ(engine.info.bufferRect.height, 120.f);
    EXPECT_EQ(out, Marked(std::vector<uint8_t>(format.length, 0x42)));
}

// Golden output of each switch alone and of all together over a short synthetic sequence. Any
// change of a filter's bytes changes its checksum.
TEST_P(FrameProcessorTest, GoldenChecksumsPerFilter) {
    struct Golden {
        const char* name;
        void (*set)(FilterSwitches&);
        uint64_t layout0, layout1;
    };
    const Golden goldens[] = {
        {"noise", [](FilterSwitches& s) { s.noiseFilter = true; }, 0xdd5e05c2515345e1ull,
         0xb5f1985b414626cbull},
        {"noise+motion",
         [](FilterSwitches& s) {
             s.noiseFilter = true;
             s.debugSwitch1 = true;
         },
         0x3e977a1434be04d6ull, 0xa7c8a430e866a98ull},
        {"edge", [](FilterSwitches& s) { s.edgeDetection = true; }, 0x5dc84e9f5a38aaf0ull,
         0xd7f5ae20e4f52209ull},
        {"solarize", [](FilterSwitches& s) { s.solarize = true; }, 0xa3c3ea91e0ba8efull,
         0xb123facb2400fb21ull},
        {"inverse", [](FilterSwitches& s) { s.inverse = true; }, 0x2d379141d86fe05ull,
         0x6244e79c0ee4cf2dull},
        {"tracking",
         [](FilterSwitches& s) {
             s.faceTracking = true;
             s.zoomLevel = 2;
         },
         0xf5c3e71f50400a61ull, 0x73c2ac10ede811b5ull},
        {"tracking+debug",
         [](FilterSwitches& s) {
             s.faceTracking = true;
             s.showFaceLocation = true;
             s.debugSwitch1 = true;
             s.debugSwitch2 = true;
         },
         0xacf871ddae03b408ull, 0x39e4b11f8db36173ull},
        {"all",
         [](FilterSwitches& s) {
             s.faceTracking = s.noiseFilter = s.edgeDetection = s.solarize = s.inverse = true;
             s.zoomLevel = 1;
         },
         0x6b41a34922abeec5ull, 0x4d0571e702b1eb56ull},
    };
    const FrameFormat format = Format();
    // Into a separate output, and in place as the device reader processes the frame where the
    // driver's window holds it: the same bytes either way.
    for (bool inPlace : {false, true}) {
        for (const Golden& golden : goldens) {
            auto s = MakeRef<FilterSwitches>();
            golden.set(*s);
            auto clock = std::make_shared<CManualTickSource>(kStartMs);
            CFrameProcessor p(s, NoFrameEngine(), clock);
            uint64_t hash = 0;
            std::vector<uint8_t> out(format.length);
            for (uint32_t frame = 0; frame < 8; ++frame) {
                auto in = SyntheticFrame(format, frame < 3 ? 0 : frame);  // still, then moving
                uint8_t* target = inPlace ? in.data() : out.data();
                p.ProcessFrame(0, target, in.data(), format.length, 0);
                hash = hash * 31 + Fnv1a(inPlace ? in : out);
                clock->AdvanceMs(200);
            }
            const uint64_t expected =
                GetParam() == kLayoutBgrBottomUp ? golden.layout0 : golden.layout1;
            EXPECT_EQ(hash, expected)
                << golden.name << (inPlace ? " in place" : "") << ": 0x" << std::hex << hash;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, FrameProcessorTest,
                         ::testing::Values(kLayoutBgrBottomUp, kLayoutPlanar420),
                         [](const auto& p) { return "Layout" + std::to_string(p.param); });

}  // namespace

}  // namespace zorvik
