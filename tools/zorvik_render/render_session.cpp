/*
 * Runs the whole render: it opens the input, finds the matching frame format, starts the
 * extensions, then reads, converts, processes and writes one frame at a time before committing the
 * output. One manual clock is shared by the extensions and the frame processor and is set from the
 * frame index before each frame. Cleanup relies on the order of the local variables, which are
 * destroyed in reverse. Reader, writer and pipeline errors leave as CRenderError, the type callers
 * get for a failed run.
 */
#include "tools/zorvik_render/render_session.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/exceptions.h"
#include "frame/layout_convert.h"
#include "frame/y4m.h"
#include "tools/zorvik_render/frame_file_writer.h"
#include "zorvik/pipeline/frame_processor.h"

namespace zorvik {

namespace {

std::string SupportedSizes() {
    std::string sizes;
    for (const FrameFormat& row : FrameFormatTable()) {
        // Rows of one layout are enough for the message; a size present in both layouts would
        // otherwise be listed twice.
        if (row.layout == kLayoutBgrBottomUp) {
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(row.width) + "x" +
                     std::to_string(row.height);
        }
    }
    return sizes;
}

FrameFormat PayloadFormat(const Y4mInfo& info, uint32_t layout, const std::string& path) {
    const FrameFormat* format = FindFrameFormatBySize(info.width, info.height, layout);
    if (!format) {
        throw CRenderError(path + ": the picture size " + std::to_string(info.width) + "x" +
                           std::to_string(info.height) + " is not a frame size of the pipeline (" +
                           SupportedSizes() + ")");
    }
    return *format;
}

// Finishes the started extensions however the run ends.
class CExtensionsRunning {
public:
    explicit CExtensionsRunning(std::span<IRenderExtension* const> extensions)
        : m_extensions(extensions) {}
    void Start(const FrameFormat& format, const ITickSource& clock, RenderContext& context) {
        for (IRenderExtension* extension : m_extensions) {
            extension->Start(format, clock, context);
            // Counted only once Start() has returned, so an extension that throws there is not
            // finished itself. If the third of three throws, m_started is 2 and the destructor
            // finishes index 1, then index 0.
            ++m_started;
        }
    }
    ~CExtensionsRunning() {
        // The test compares i before lowering it, so the unsigned index reaches 0 without
        // wrapping, and a count of 0 runs no step.
        for (size_t i = m_started; i-- > 0;) {
            m_extensions[i]->Finish();
        }
    }

private:
    std::span<IRenderExtension* const> m_extensions;
    size_t m_started = 0;
};

RenderReport Render(const RenderOptions& options, std::span<IRenderExtension* const> extensions,
                    const RenderProgress& progress) {
    CY4mReader reader(options.inPath);
    const Y4mInfo& info = reader.Info();
    // Looked up before the writer is made, so an unsupported size fails without opening the
    // output.
    const FrameFormat format = PayloadFormat(info, options.layout, options.inPath);

    auto switches = MakeRef<FilterSwitches>();
    options.ApplyTo(*switches);
    auto clock = std::make_shared<CManualTickSource>(kRenderClockStartMs);

    std::unique_ptr<IFrameFileWriter> writer =
        options.outputKind == OutputKind::kRaw
            ? MakeRawFrameWriter(options.outPath, format.length)
            : MakeY4mFrameWriter(options.outPath, info, options.layout);

    RenderContext context;
    // Must stay above the processor: that one is then destroyed first, and Finish() runs when
    // nothing here draws with the engine any more.
    CExtensionsRunning running(extensions);
    running.Start(format, *clock, context);
    // Built after Start(), which may have replaced context.engine; the reference taken here is not
    // renewed later.
    CFrameProcessor processor(switches, *context.engine, clock);

    std::vector<uint8_t> picture(info.FrameBytes());
    std::vector<uint8_t> in(format.length), out(format.length);
    // Without a limit the total is unknown and progress receives 0 for it.
    const uint64_t total = options.frames.value_or(0);
    RenderReport report;
    // The limit is tested first, so no picture beyond it is read. An input that ends sooner simply
    // ends the loop.
    while ((!options.frames || report.frames < *options.frames) &&
           reader.ReadFrame(picture.data())) {
        if (options.layout == kLayoutBgrBottomUp) {
            Planar420ToBgrBottomUp(picture.data(), static_cast<uint32_t>(picture.size()),
                                   info.width, info.height, in.data());
        } else {
            std::memcpy(in.data(), picture.data(), format.length);
        }
        // report.frames is still the index of the current frame, so the first gets the start time
        // itself. At 25 frames a second the third frame (index 2) is 80 ms later. Working from the
        // index keeps rounding from adding up over a long file.
        clock->SetMs(kRenderClockStartMs + static_cast<uint32_t>(info.FrameStartMs(report.frames)));
        processor.ProcessFrame(0, out.data(), in.data(), format.length, context.readerId);
        writer->WritePayload(out.data());
        ++report.frames;
        if (progress) {
            progress(report.frames, total);
        }
    }
    // Reached only when no frame threw; an exception above leaves the output uncommitted. The
    // extensions finish after this, when Render returns.
    writer->Commit();
    return report;
}

}  // namespace

RenderReport RunRender(const RenderOptions& options, std::span<IRenderExtension* const> extensions,
                       const RenderProgress& progress) {
    // A CRenderError already carries its full message and passes unchanged. Types not listed, such
    // as std::bad_alloc, also pass through as they are, so a caller has to catch std::exception as
    // well.
    try {
        return Render(options, extensions, progress);
    } catch (const CRenderError&) {
        throw;
    } catch (const CY4mError& error) {
        throw CRenderError(error.what());
    } catch (const CAppException& error) {
        throw CRenderError(std::string("the frame pipeline failed: ") + error.what());
    }
}

}  // namespace zorvik
