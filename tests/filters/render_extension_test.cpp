// The extension hook of zorvik-render (how an engine with a script joins a run): its options,
// its start before the first frame with the run's format and clock, the engine it hands the run,
// and its finish however the run ends.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/y4m.h"
#include "tests/filters/test_support.h"
#include "tools/zorvik_render/render_options.h"
#include "tools/zorvik_render/render_session.h"
#include "zorvik/pipeline/filters/frame_mark.h"

namespace zorvik {

namespace {

// Stands in for an engine extension: takes "--paint VALUE" and paints every output with it.
class PaintExtension final : public IRenderExtension {
public:
    static inline uint8_t paint = 0;
    static inline std::vector<uint32_t> ticks;

    bool ParseOption(std::string_view name,
                     const std::function<std::string()>& nextValue) override {
        if (name != "--paint") {
            return false;
        }
        paint = static_cast<uint8_t>(std::stoi(nextValue()));
        return true;
    }
    std::string Usage() const override { return "  --paint N    paint the frames\n"; }
    void Start(const FrameFormat& format, const ITickSource& clock,
               RenderContext& context) override {
        started = true;
        startFormat = format;
        s_clock = &clock;
        context.readerId = 5;
        context.engine = &m_engine;
    }
    void Finish() override { finished = true; }

    bool started = false, finished = false;
    FrameFormat startFormat{};
    int drawsAfterFinish = 0;

private:
    // Always active: paints every output with the paint value plus the reader id.
    class PaintEngine final : public IFrameEngine {
    public:
        explicit PaintEngine(PaintExtension& owner) : m_owner(owner) {}
        bool IsActive() override { return true; }
        void DrawFrame(uint32_t readerId, const TrackingInfo&, uint8_t*, uint8_t* output,
                       const FrameFormat& f) override {
            m_owner.drawsAfterFinish += m_owner.finished ? 1 : 0;
            ticks.push_back(s_clock->NowMs());
            std::memset(output, paint + readerId, f.length);
        }
        uint32_t AddReader() override { return 0; }
        void RemoveReader(uint32_t) override {}
        void LoadScript(const std::string&) override {}
        void ShutdownScript(const std::string&) override {}

    private:
        PaintExtension& m_owner;
    };

    static inline const ITickSource* s_clock = nullptr;
    PaintEngine m_engine{*this};
};

TEST(RenderExtension, TakesItsOptionsStartsBeforeTheFramesAndFinishesAfter) {
    TempDir dir;
    Y4mInfo info;
    info.width = 160;
    info.height = 120;
    info.rateNumerator = 25;
    const std::string in = dir.File("in.y4m"), out = dir.File("out.raw");
    {
        CY4mWriter writer(in, info);
        const auto picture = RandomBytes(info.FrameBytes(), 1);
        for (int i = 0; i < 3; ++i) {
            writer.WriteFrame(picture.data());
        }
        writer.Commit();
    }
    PaintExtension extension;
    IRenderExtension* extensions[] = {&extension};
    const char* args[] = {"--in",     in.c_str(), "--paint", "40",
                          "--layout", "1",        "--out",   out.c_str()};
    const RenderOptions options = ParseRenderOptions(args, extensions);
    EXPECT_NE(RenderUsage(extensions).find("--paint N"), std::string::npos);
    PaintExtension::ticks.clear();
    const RenderReport report = RunRender(options, extensions, nullptr);
    EXPECT_EQ(report.frames, 3u);
    EXPECT_TRUE(extension.started);
    EXPECT_TRUE(extension.finished);
    EXPECT_EQ(extension.startFormat.length, 160u * 120 * 3 / 2);
    EXPECT_EQ(PaintExtension::ticks,
              (std::vector<uint32_t>{kRenderClockStartMs, kRenderClockStartMs + 40,
                                     kRenderClockStartMs + 80}));
    std::vector<uint8_t> painted(28800, 45);  // 40 + reader id 5, then the mark
    MarkFrame(painted.data(), 28800);
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        expected.append(painted.begin(), painted.end());
    }
    EXPECT_TRUE(ReadFileBytes(out) == expected);

    // A failing run (a truncated input) still finishes the extension, and writes nothing.
    std::string content = ReadFileBytes(in);
    content.resize(content.size() - 10);
    WriteFileBytes(in, content);
    PaintExtension again;
    IRenderExtension* more[] = {&again};
    const std::string failedOut = dir.File("x.raw");
    const char* args2[] = {"--in", in.c_str(), "--layout", "1", "--out", failedOut.c_str()};
    EXPECT_THROW(RunRender(ParseRenderOptions(args2, more), more, nullptr), CRenderError);
    EXPECT_TRUE(again.finished);
    EXPECT_TRUE(ReadFileBytes(failedOut).empty()) << "no output from a failed run";
    EXPECT_EQ(again.drawsAfterFinish, 0) << "the run's engine is not used after Finish";
}

}  // namespace

}  // namespace zorvik
