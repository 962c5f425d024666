// The engine's seam to the script world. The engine never runs a script itself: it speaks to one
// world object through the eight operations below, all of them on the engine thread. The program's
// world is the Python `world` module; the tests use worlds written in C++.
//
// Contract for an implementation:
// - Every operation runs on the engine thread only; so do the factory and the destructors of the
//   world and of its reader objects.
// - A failure is reported by throwing an exception derived from std::exception whose what() is one
//   line of text (CWorldError carries a text of its own). The engine decides which failures it
//   drops: only the start and Draw failures travel further.
// - The engine keeps the world-ready flag, the scripts set and the readers map; the world keeps
// what
//   it needs inside (interpreter, module, function objects, per-script and per-reader state).
#pragma once

#include <memory>
#include <string>

#include "common/exceptions.h"

namespace zorvik {

class CMovique;

// One video application's drawing state inside the world (the object `add_reader` returned). The
// engine owns it and destroys it on the engine thread; the destructor drops the world's reference.
class IWorldReader {
public:
    virtual ~IWorldReader() = default;
};

class IScriptWorld {
public:
    virtual ~IScriptWorld() = default;

    // Brings the world up: interpreter, `basic_anim`, the modules path, the import of `world`, the
    // eight names (`quit_world` must exist though it is never called), then `init_world()`. Called
    // whenever the engine wants a ready world that is not ready: after a failure and after every
    // release. Once an earlier start got as far as finding the eight names, it returns at once
    // without repeating anything (so `init_world` runs at most once per process). Throws on
    // failure.
    virtual void Start() = 0;

    // `load_script(path)`; `path` is UTF-8. Throws when the call fails.
    virtual void LoadScript(const std::string& path) = 0;
    // `shutdown_script(path)`. Throws when the call fails (the engine drops the error).
    virtual void ShutdownScript(const std::string& path) = 0;
    // `add_reader()`; the returned object stands for the new reader. Throws when the call fails.
    virtual std::unique_ptr<IWorldReader> AddReader() = 0;
    // `remove_reader(reader)`. Throws when the call fails (the engine drops the error); the engine
    // destroys the reader object afterwards either way.
    virtual void RemoveReader(IWorldReader& reader) = 0;
    // `draw(reader)`: draws every active script onto the current frame. It must make the output
    // picture (through `scaleBuffer`) before it returns. Throws when the call fails.
    virtual void Draw(IWorldReader& reader) = 0;
    // `is_scripts_active()`: true only when the result's truth value is 1. May throw; the engine
    // counts a failure as false.
    virtual bool IsScriptsActive() = 0;
};

// Makes the world on the engine thread, the first time the engine needs one. `engine` is the
// engine that will call it (the world hands it on to `basic_anim`, whose functions use the engine's
// frame and registries). Returns null, or throws, when no world can be made.
using WorldFactory = std::unique_ptr<IScriptWorld> (*)(CMovique& engine);

// A failed world call with its formatted error text (the message of CAppException is a static
// text, so this one keeps its own copy).
class CWorldError : public CPythonErr {
public:
    explicit CWorldError(std::string text);
    const char* what() const noexcept override;

private:
    std::shared_ptr<const std::string> m_text;  // shared: copying the exception does not throw
};

}  // namespace zorvik
