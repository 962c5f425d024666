// A part that zorvik-render can be extended with (for example an animation engine driven by a
// script): it may take command-line options of its own and is started before the first frame and
// finished after the last one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/frame_format.h"
#include "zorvik/pipeline/frame_engine.h"
#include "zorvik/pipeline/tracker/tick_source.h"

namespace zorvik {

// What a started extension may change about the run.
struct RenderContext {
    IFrameEngine* engine = &NoFrameEngine();  // the engine the frame processor draws with
    uint32_t readerId = 0;                    // the engine reader id handed to ProcessFrame
};

class IRenderExtension {
public:
    virtual ~IRenderExtension() = default;

    // Takes the option `name` (with its leading dashes) if it is one of this extension's; a value
    // is read with nextValue(), which throws CRenderUsageError when the command line has none.
    // Returns false for options that belong to someone else.
    virtual bool ParseOption(std::string_view name,
                             const std::function<std::string()>& nextValue) = 0;
    // Usage lines for the extension's options, each ending in "\n".
    virtual std::string Usage() const = 0;
    // True when the extension's parts hand work to a user-interface thread (Qt's fonts, web
    // pages): the frames are then rendered on a worker while the main thread serves the
    // application's events.
    virtual bool UsesUserInterfaceThread() const { return false; }

    // Called once the input is open and its format known, before the first frame. `clock` is the
    // clock of the run: one frame time of the input's rate per frame. May set context.engine (to
    // an engine that stays until Finish) and context.readerId.
    virtual void Start(const FrameFormat& format, const ITickSource& clock,
                       RenderContext& context) = 0;
    // Called after the last frame, also when the run fails.
    virtual void Finish() = 0;
};

}  // namespace zorvik
