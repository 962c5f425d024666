// zorvik-render's --script PATH (repeatable): runs animation scripts over the frames through the
// real animation engine and its Python world, exactly as the program does for one video
// application. Flash movies play in the component the program would use (the user's, else the
// application folder's); the run then needs its user-interface thread (ui_thread_run.h).
#pragma once

#include <string>
#include <vector>

#include "tools/zorvik_render/render_extension.h"

namespace zorvik {

class CScriptRenderExtension : public IRenderExtension {
public:
    bool ParseOption(std::string_view name, const std::function<std::string()>& nextValue) override;
    std::string Usage() const override;
    // With at least one script: the engine's UI tasks (text items' fonts, Flash movies) need the
    // application and its user-interface thread.
    bool UsesUserInterfaceThread() const override { return !m_scripts.empty(); }
    // With at least one script: creates the engine (its thread), hands its pipeline side to the
    // run, registers one reader for the run and starts every script on it. Throws CRenderError
    // (after finishing) when the script world or a script cannot be started.
    void Start(const FrameFormat& format, const ITickSource& clock,
               RenderContext& context) override;
    // Unregisters the reader and stops the engine thread.
    void Finish() override;

private:
    std::vector<std::string> m_scripts;  // absolute paths, in command-line order
    bool m_started = false;
    uint32_t m_readerId = 0;
};

}  // namespace zorvik
