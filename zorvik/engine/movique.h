// CMovique: the animation engine. One object per program with its own thread, which runs every
// command that other threads place in its queue. It keeps the scripts the user has started and the
// readers (one per video application being served), brings the script world up while both exist,
// and draws every frame through the world. It also keeps the objects that scripts create.
//
// Everything below "engine thread" is called on the engine thread only (by the command loop, or by
// basic_anim functions while the world draws); a CMovique whose thread was never started may be
// driven directly by its owner instead.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/ref_object.h"
#include "common/thread.h"
#include "zorvik/engine/cmd_queue.h"
#include "zorvik/engine/command.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/image_registry.h"
#include "zorvik/engine/failure_report.h"
#include "zorvik/engine/flash/flash_movies.h"
#include "zorvik/engine/frame_geometry.h"
#include "zorvik/engine/world_seam.h"

namespace zorvik {

// Callbacks from start-up; each only posts work to the user-interface thread.
struct EngineCallbacks {
    void (*installFlash)() = nullptr;
    // Makes the player of a Flash movie; null: there is no Flash Player.
    MovieHostFactory makeMovieHost = nullptr;
    void (*showMessage)(const char* caption, const char* text) = nullptr;  // UTF-8
    // Script dialogs: action 1 opens the dialog, action 2 closes it.
    void (*textInput)(int action, CRefObject* dialog) = nullptr;
    void (*fileInput)(int action, CRefObject* dialog) = nullptr;
};

class CMovique {
public:
    // `world` makes the script world on the engine thread when it is first needed; null means the
    // world can never start (frames then pass through undrawn). Failures of commands are reported
    // on `failures` (standard error in the program).
    CMovique(WorldFactory world, const EngineCallbacks& callbacks, std::ostream& failures);
    // Stops the engine thread first (after the command it runs), then releases what is left;
    // commands still queued wake their callers without having run.
    ~CMovique();
    CMovique(const CMovique&) = delete;
    CMovique& operator=(const CMovique&) = delete;

    // --- any thread ---

    // Starts the engine thread ("zorvik-engine"); throws CGLE when it cannot be created.
    void Start();
    CCmdQueue& Queue() { return m_queue; }
    // Places a command and waits until the engine thread has run it (or the engine is destroyed).
    // On the engine thread itself it would wait for ever: it throws CAppException instead.
    void PlaceBlockingCmd(EngineCommand command);
    // Ends the engine thread after the command it runs, and waits for it.
    void Stop();
    // True while scripts are started or the world is up. No lock: a momentary value.
    bool IsActive() const;

    const EngineCallbacks& Callbacks() const { return m_callbacks; }

    // --- engine thread: the commands ---

    void LoadScript(const std::string& path);
    void ShutdownScript(const std::string& path);
    void AddReader(uint32_t* slot);
    void RemoveReader(uint32_t readerId);
    // Draws one frame and writes the output picture. When the world is not ready, or drawing
    // fails, the output picture receives the picture as the filters left it (a failure then
    // passes on to the caller).
    void Draw(const DrawFrameCmd& record);

    // --- engine thread: the world ---

    // Brings the world up and registers every reader and script with it; never throws.
    void EnsureWorld();
    // Releases the world unless a reader is served and a script is started or still active.
    void ReleaseWorldIfIdle();
    // Removes every reader from the world and clears the items scripts made.
    void ReleaseWorld();
    // Clears the world-ready flag and the pictures, snapshots and Flash movies.
    void ClearItems();
    bool IsWorldReady() const { return m_worldReady.load(std::memory_order_relaxed); }

    // --- engine thread: what the world and basic_anim use while a frame is drawn ---

    // The pictures, scales and zoom rectangle of the frame being drawn.
    FrameCanvas& Canvas() { return m_canvas; }
    // The frame's geometry; its calculated zoom is the canvas's zoom rectangle.
    FrameGeometry Geometry() const;

    // Registries of the objects scripts create. Handles count from 0 and are never reused.
    // The loaded pictures and the snapshots:
    CImageRegistry& Pictures() { return m_pictures; }
    std::map<uint32_t, CRefPtr<CRefObject>>& TextInputDialogs() { return m_textInputs; }
    uint32_t TakeTextInputHandle() { return m_nextTextInputHandle++; }
    std::map<uint32_t, CRefPtr<CRefObject>>& FileInputDialogs() { return m_fileInputs; }
    uint32_t TakeFileInputHandle() { return m_nextFileInputHandle++; }
    // Flash movies by the identity of the script's item.
    CFlashMovies& FlashMovies() { return m_flashMovies; }

    // The scripts set and the reader ids (for inspection).
    const std::set<std::string>& Scripts() const { return m_scripts; }
    bool HasReader(uint32_t readerId) const { return m_readers.count(readerId) != 0; }
    bool ReaderHasWorldObject(uint32_t readerId) const;

private:
    // The engine thread: runs the queued commands until a stop is requested.
    uint32_t Run(std::stop_token stop);
    void Execute(const EngineCommand& command);
    // One handler per command.
    void Handle(const LoadScriptCmd& command) { LoadScript(command.path); }
    void Handle(const ShutdownScriptCmd& command) { ShutdownScript(command.path); }
    void Handle(const AddReaderCmd& command) { AddReader(command.slot); }
    void Handle(const RemoveReaderCmd& command) { RemoveReader(command.readerId); }
    void Handle(const DrawFrameCmd& command) { Draw(command); }
    void DrawThroughWorld(const DrawFrameCmd& record);
    void PassFrameThrough(const DrawFrameCmd& record);
    void StartWorld();
    bool AskScriptsActive();
    void ForgetScript(const std::string& path);
    void ReleaseThreadResources();

    CCmdQueue m_queue;
    std::atomic<std::thread::id> m_engineThread{};
    CFailureReport m_failures;

    WorldFactory m_worldFactory;
    std::unique_ptr<IScriptWorld> m_world;
    std::atomic<bool> m_worldReady{false};

    FrameCanvas m_canvas;
    FrameGeometry m_geometry;

    uint32_t m_nextReaderId = 0;
    uint32_t m_nextTextInputHandle = 0;
    uint32_t m_nextFileInputHandle = 0;

    std::set<std::string> m_scripts;
    std::atomic<size_t> m_scriptCount{0};  // m_scripts.size() for other threads
    std::map<uint32_t, std::unique_ptr<IWorldReader>> m_readers;

    std::map<uint32_t, CRefPtr<CRefObject>> m_textInputs;
    std::map<uint32_t, CRefPtr<CRefObject>> m_fileInputs;
    CImageRegistry m_pictures;
    EngineCallbacks m_callbacks;
    CFlashMovies m_flashMovies;
    CThread m_thread{"zorvik-engine"};
};

}  // namespace zorvik
