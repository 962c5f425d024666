// A run of zorvik-render with a user-interface thread: the main thread serves the events of the
// process's QApplication (on the offscreen platform unless QT_QPA_PLATFORM says otherwise) while
// the frames are rendered on a worker. The engine hands its UI tasks (the web pages of its Flash
// movies) to the main thread, as it does in the program.
#pragma once

#include <functional>

#include "tools/zorvik_render/render_session.h"

namespace zorvik {

// Runs `render` on a worker thread and returns what it returns, or throws what it throws. The web
// engine is shut down before this returns.
RenderReport RunWithUserInterfaceThread(const std::function<RenderReport()>& render);

}  // namespace zorvik
