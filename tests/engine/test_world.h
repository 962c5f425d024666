// A script world written in C++ for the engine's tests: it records every call the engine makes,
// fails on request, and draws by running the zoom step with a black output picture and painting
// one colour over a rectangle of it. Its behaviour is set through the TestWorldScript the fixture
// installs.
#pragma once

#include <QColor>
#include <QRect>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zorvik/engine/movique.h"
#include "zorvik/engine/world_seam.h"

namespace zorvik {

struct TestWorldScript {
    // What the world does, set before the engine uses it.
    bool failStart = false;
    std::set<std::string> failingScripts;  // load_script raises for these
    bool failAddReader = false;
    bool scriptsActive = true;
    std::string drawFailure;      // non-empty: draw raises this text
    bool drawMakesOutput = true;  // false: draw returns without scaleBuffer
    QRect paintRect{1, 1, 2, 2};  // painted over the output picture, in frame pixels
    QColor paintColour{255, 0, 0};
    // Runs inside draw (after the zoom step), e.g. to look at the engine's frame state.
    std::function<void(CMovique&)> onDraw;
    // Runs inside load_script before it answers, e.g. to hold the engine thread.
    std::function<void()> onLoadScript;

    // What the engine did: one entry per world call, such as "start", "load a.py",
    // "add_reader 1" (the world's own reader numbers count from 1), "draw 1", "remove_reader 1".
    std::vector<std::string> Calls() const;
    void Record(const std::string& call);
    int NextReaderNumber();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    int m_readerNumbers = 0;
};

// Installs `script` as the behaviour of every world the factory makes (null: none).
void UseTestWorld(TestWorldScript* script);
// The factory to give the engine.
std::unique_ptr<IScriptWorld> MakeTestWorld(CMovique& engine);

}  // namespace zorvik
