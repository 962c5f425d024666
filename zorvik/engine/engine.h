// The animation engine's global facade. Each function does nothing (or returns 0) while the
// engine does not exist. The blocking ones place a command for the engine thread and wait for it;
// never call them on the engine thread itself (code there uses the CMovique directly).
//
// The frame pipeline reaches the engine through the IFrameEngine of EngineForPipeline, which
// start-up hands to the device I/O.
#pragma once

#include <cstdint>
#include <string>

#include "zorvik/engine/movique.h"
#include "zorvik/engine/world_seam.h"
#include "zorvik/pipeline/frame_engine.h"

namespace zorvik {

// Start-up step 7: creates the engine once (its thread starts at once), with the start-up
// callbacks and the factory of the script world. Throws CUnInitialized with an empty message when
// the engine still does not exist afterwards.
void InitEngine(const EngineCallbacks& callbacks, WorldFactory world);

// The engine, or null before InitEngine.
CMovique* GetEngine();

// The engine as the frame pipeline sees it, for StartDeviceIO: each call reaches the engine while
// it exists (DrawFrame is blocking command 5) and does nothing, or answers inactive and reader 0,
// before InitEngine and once the engine is destroyed at exit.
IFrameEngine& EngineForPipeline();

// Blocking commands 1 to 4.
void LoadScript(const std::string& path);
void ShutdownScript(const std::string& path);
uint32_t AddReader();
void RemoveReader(uint32_t readerId);

// Shut-down step S2, on the user-interface thread: ends the player of every Flash movie (the
// movies stay in the engine's map until the world is released).
void DestroyFlashMovies();

// Shut-down step S4: ends the engine thread and waits for it. Commands placed afterwards wait
// until the engine object is destroyed at exit.
void StopEngine();

}  // namespace zorvik
