// The animation engine's global facade. Each function does nothing (or returns 0) while the
// engine does not exist. The blocking ones place a command for the engine thread and wait for it;
// never call them on the engine thread itself (code there uses the CMovique directly).
//
// The frame pipeline reaches the engine through zorvik/pipeline/engine_link.h (IsEngineActive,
// DrawFrame, EngineAddReader, EngineRemoveReader, EngineLoadScript, EngineShutdownScript), which
// the engine fills when it is created.
#pragma once

#include <cstdint>
#include <string>

#include "zorvik/engine/movique.h"
#include "zorvik/engine/world_seam.h"

namespace zorvik {

// Start-up step 7: creates the engine once (its thread starts at once), with the start-up
// callbacks and the factory of the script world, and registers it with the frame pipeline. Throws
// CUnInitialized with an empty message when the engine still does not exist afterwards.
void InitEngine(const EngineCallbacks& callbacks, WorldFactory world);

// The engine, or null before InitEngine.
CMovique* GetEngine();

// Blocking commands 1 to 4 (command 5 is DrawFrame of engine_link.h).
void LoadScript(const std::string& path);
void ShutdownScript(const std::string& path);
uint32_t AddReader();
void RemoveReader(uint32_t readerId);

// Shut-down step S4: ends the engine thread and waits for it. Commands placed afterwards wait
// until the engine object is destroyed at exit.
void StopEngine();

}  // namespace zorvik
