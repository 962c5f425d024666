// zorvik-render's --script PATH (repeatable): runs animation scripts over the frames through the
// real animation engine and its Python world, exactly as the program does for one video
// application.
#pragma once

#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "tools/zorvik_render/render_extension.h"

namespace zorvik {

class CScriptRenderExtension : public IRenderExtension {
public:
    bool ParseOption(std::string_view name, const std::function<std::string()>& nextValue) override;
    std::string Usage() const override;
    // With at least one script: creates the engine (its thread), hands its pipeline side to the
    // run, registers one reader for the run and starts every script on it. Throws CRenderError
    // (after finishing) when the script world or a script cannot be started.
    void Start(const FrameFormat& format, const ITickSource& clock,
               RenderContext& context) override;
    // Unregisters the reader and stops the engine thread.
    void Finish() override;

private:
    // Text items need Qt's font database, which lives in a GUI application object; without a
    // display it runs on the offscreen platform.
    std::unique_ptr<QGuiApplication> m_application;
    std::vector<std::string> m_scripts;  // absolute paths, in command-line order
    bool m_started = false;
    uint32_t m_readerId = 0;
};

}  // namespace zorvik
