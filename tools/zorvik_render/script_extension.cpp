#include "tools/zorvik_render/script_extension.h"

#include <cstdio>
#include <filesystem>

#include "tools/zorvik_render/render_session.h"
#include "zorvik/engine/engine.h"
#include "zorvik/flash/ruffle_host.h"
#include "zorvik/script/python_world.h"

namespace zorvik {

namespace {

void ReportMessage(const char* caption, const char* text) {
    std::fprintf(stderr, "zorvik-render: message box \"%s\": %s\n", caption, text);
}

void ReportFlashMissing() {
    std::fprintf(stderr, "zorvik-render: a script asked for the Flash Player, which is not here\n");
}

}  // namespace

bool CScriptRenderExtension::ParseOption(std::string_view name,
                                         const std::function<std::string()>& nextValue) {
    if (name != "--script") {
        return false;
    }
    m_scripts.push_back(std::filesystem::absolute(nextValue()).lexically_normal().string());
    return true;
}

std::string CScriptRenderExtension::Usage() const {
    return "  --script PATH     run the animation script PATH on the frames (repeatable);\n"
           "                    animated pictures run on the same clock as the face tracker\n";
}

void CScriptRenderExtension::Start(const FrameFormat&, const ITickSource& clock,
                                   RenderContext& context) {
    if (m_scripts.empty()) {
        return;
    }
    EngineCallbacks callbacks;
    callbacks.showMessage = &ReportMessage;
    callbacks.installFlash = &ReportFlashMissing;
    callbacks.makeMovieHost = &MakeRuffleHost;
    InitEngine(callbacks, &MakePythonWorld);
    m_started = true;
    // Animated pictures run on the video's time, as they do when its frames come in real time.
    // The engine thread touches the pictures only for the commands placed below.
    GetEngine()->Pictures().SetTickSource([&clock] { return clock.NowMs(); });
    m_readerId = AddReader();
    context.engine = &EngineForPipeline();
    context.readerId = m_readerId;
    for (const std::string& script : m_scripts) {
        LoadScript(script);
        // The engine has finished the command: its state can be read here. A script that is not
        // running now never will be; why was printed by the engine or the world.
        const CMovique* engine = GetEngine();
        const char* failure = !engine->Scripts().count(script) ? "the script could not be started"
                              : !engine->IsWorldReady()        ? "the script world could not start"
                                                               : nullptr;
        if (failure) {
            Finish();
            throw CRenderError(std::string(failure) + ": " + script);
        }
    }
}

void CScriptRenderExtension::Finish() {
    if (!m_started) {
        return;
    }
    RemoveReader(m_readerId);
    StopEngine();
    m_started = false;
}

}  // namespace zorvik
