/*
 * Runs the engine's commands one after another: Run takes them from the queue, Execute passes each
 * to its handler and reports what the handler throws. The world comes up once a script and a
 * reader are both recorded, in either order, and EnsureWorld then registers everything recorded so
 * far. It goes down when the last reader leaves or when the scripts turn out inactive after a
 * drawn frame. The maps and sets are unguarded and belong to the engine thread; other threads see
 * only the atomic flag and count.
 */
#include "zorvik/engine/movique.h"

#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "common/exceptions.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {

// Frees the pictures of a draw step however the step ends.
class CCanvasScope {
public:
    explicit CCanvasScope(FrameCanvas& canvas) : m_canvas(canvas) {}
    ~CCanvasScope() { EndCanvas(m_canvas); }
    CCanvasScope(const CCanvasScope&) = delete;
    CCanvasScope& operator=(const CCanvasScope&) = delete;

private:
    FrameCanvas& m_canvas;
};

}  // namespace

CMovique::CMovique(WorldFactory world, const EngineCallbacks& callbacks, std::ostream& failures)
    : m_failures(failures),
      m_worldFactory(world),
      m_callbacks(callbacks),
      m_flashMovies(callbacks.makeMovieHost, callbacks.installFlash) {}

CMovique::~CMovique() {
    // The thread must have ended before anything is released, since the containers have no lock.
    // After a normal run the next call finds little left; for an engine never started it does the
    // whole release.
    Stop();
    ReleaseThreadResources();
    m_textInputs.clear();
    m_fileInputs.clear();
    EndCanvas(m_canvas);
    // The queue, a member, is destroyed after this body: commands still in it wake their callers.
}

void CMovique::PlaceBlockingCmd(EngineCommand command) {
    // Relaxed order is enough: a thread can find its own id here only if it stored it itself.
    if (m_engineThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        throw CAppException(kBlockingCmdOnEngineThread);
    }
    m_queue.PlaceBlockingCmd(std::move(command));
}

void CMovique::Start() {
    m_thread.Start([this](std::stop_token stop) { return Run(stop); });
}

void CMovique::Stop() {
    m_thread.RequestStop();
    m_thread.Wait();
}

bool CMovique::IsActive() const {
    return m_scriptCount.load(std::memory_order_relaxed) != 0 ||
           m_worldReady.load(std::memory_order_relaxed);
}

uint32_t CMovique::Run(std::stop_token stop) {
    m_engineThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // A stop wins over queued commands, but only here: a command being run is finished first.
    while (m_queue.WaitForCommand(stop)) {
        // The emptiness test is repeated after each command, so commands placed meanwhile are
        // taken in the same pass.
        while (std::optional<CCommand> command = m_queue.PopCmd()) {
            Execute(command->GetArgs());
        }  // dropping the command wakes its caller
    }
    ReleaseThreadResources();
    m_engineThread.store(std::thread::id(), std::memory_order_relaxed);  // ids are reused
    return 0;
}

// The world and its reader objects belong to the engine thread: they go when it ends.
void CMovique::ReleaseThreadResources() {
    // Readers leave the world first, then their objects go, and the world that made them goes
    // last.
    if (IsWorldReady()) {
        ReleaseWorld();
    }
    for (auto& [id, reader] : m_readers) {
        reader.reset();
    }
    ClearItems();
    m_world.reset();
}

void CMovique::Execute(const EngineCommand& command) {
    try {
        // Exceptions stop here, so one failing command does not end the loop in Run.
        std::visit([this](const auto& args) { Handle(args); }, command);
    } catch (const std::exception& failure) {
        const char* text = failure.what();
        m_failures.Report(text && *text ? text : kEngineCommandFailed);
    } catch (...) {
        m_failures.Report(kEngineCommandFailed);
    }
}

void CMovique::LoadScript(const std::string& path) {
    // Recorded before the world is touched, because EnsureWorld loads whatever is in the set. A
    // script the running world refuses is taken out again.
    m_scripts.insert(path);
    m_scriptCount.store(m_scripts.size(), std::memory_order_relaxed);
    if (IsWorldReady()) {
        try {
            m_world->LoadScript(path);
        } catch (const std::exception&) {
            ForgetScript(path);
        }
    } else if (!m_readers.empty()) {
        EnsureWorld();
    }
}

void CMovique::ShutdownScript(const std::string& path) {
    if (!m_scripts.count(path)) {
        return;
    }
    if (IsWorldReady()) {
        try {
            m_world->ShutdownScript(path);
        } catch (const std::exception&) {
            // Tolerated: the script is forgotten either way.
        }
    }
    // The world stays up even if this was the last script; the next drawn frame or removed reader
    // decides on its release.
    ForgetScript(path);
}

void CMovique::ForgetScript(const std::string& path) {
    m_scripts.erase(path);
    m_scriptCount.store(m_scripts.size(), std::memory_order_relaxed);
}

void CMovique::AddReader(uint32_t* slot) {
    const uint32_t id = m_nextReaderId++;
    if (slot) {
        *slot = id;
    }
    // The entry exists before EnsureWorld runs, which gives a world object to every entry it
    // finds.
    auto entry = m_readers.emplace(id, nullptr).first;
    if (IsWorldReady()) {
        try {
            entry->second = m_world->AddReader();
        } catch (const std::exception&) {
            m_readers.erase(entry);  // later frames of this reader find no entry
        }
    } else if (!m_scripts.empty()) {
        EnsureWorld();
    }
}

void CMovique::RemoveReader(uint32_t readerId) {
    auto entry = m_readers.find(readerId);
    if (entry == m_readers.end()) {
        return;
    }
    if (!IsWorldReady()) {
        m_readers.erase(entry);
        return;
    }
    if (entry->second) {
        try {
            m_world->RemoveReader(*entry->second);
        } catch (const std::exception&) {
            // Tolerated: the reader goes either way.
        }
    }
    m_readers.erase(entry);
    // When the last reader goes, the world is released though scripts may still be recorded; the
    // next AddReader brings it up again with them.
    ReleaseWorldIfIdle();
}

void CMovique::Draw(const DrawFrameCmd& record) {
    try {
        DrawThroughWorld(record);
    } catch (...) {
        // The caller still gets an undrawn frame; the rethrow lets Execute report the failure.
        PassFrameThrough(record);
        throw;
    }
}

void CMovique::DrawThroughWorld(const DrawFrameCmd& record) {
    if (!IsWorldReady()) {
        PassFrameThrough(record);
        return;
    }
    auto entry = m_readers.find(record.readerId);
    if (entry == m_readers.end()) {
        throw CAppException(kReaderOutOfRange);
    }
    const FrameFormat& format = *record.format;
    // Declared before BeginCanvas, so the pictures are freed on every throw below.
    CCanvasScope canvasScope(m_canvas);
    // BeginCanvas sets the two scale pairs (each at least 0.01) before it makes the pictures.
    const bool pictures = BeginCanvas(m_canvas, format, record.picture, record.info.bufferRect);
    // Needs the scale that BeginCanvas has just set, which is valid even when it made no pictures.
    m_geometry = ComputeFrameGeometry(record.info, m_canvas.scriptFromFrame);
    m_canvas.zoomRect = m_geometry.calculatedZoom;
    if (!pictures) {
        throw CWin32(kFramePictureFailed);
    }
    if (!entry->second) {
        throw CAppException(kReaderWithoutWorldObject);
    }
    m_world->Draw(*entry->second);
    if (m_canvas.output.isNull()) {
        throw CAppException(kNoOutputPicture);
    }
    WriteOutput(m_canvas, format, record.output);
    EndCanvas(m_canvas);
    // Asked after the drawing, as scripts may have ended during this frame. If none is active, all
    // are forgotten, and later frames pass through until a script is loaded again.
    if (!AskScriptsActive()) {
        m_scripts.clear();
        m_scriptCount.store(0, std::memory_order_relaxed);
        ReleaseWorld();
    }
}

void CMovique::PassFrameThrough(const DrawFrameCmd& record) {
    // When both pointers are equal the frame is already in place, and memcpy must not be given
    // overlapping memory.
    if (record.format && record.picture && record.output && record.picture != record.output) {
        std::memcpy(record.output, record.picture, record.format->length);
    }
}

FrameGeometry CMovique::Geometry() const {
    FrameGeometry geometry = m_geometry;
    // Takes the zoom from the canvas, so a change made there during the frame shows up here.
    geometry.calculatedZoom = m_canvas.zoomRect;
    return geometry;
}

bool CMovique::ReaderHasWorldObject(uint32_t readerId) const {
    auto entry = m_readers.find(readerId);
    return entry != m_readers.end() && entry->second != nullptr;
}

void CMovique::StartWorld() {
    if (IsWorldReady()) {
        return;
    }
    try {
        // ReleaseWorld keeps the world object, so a later start reuses it and only calls Start
        // again.
        if (!m_world && m_worldFactory) {
            m_world = m_worldFactory(*this);
        }
        if (!m_world) {
            throw CAppException(kNoScriptWorld);
        }
        m_world->Start();
    } catch (...) {
        ClearItems();
        throw;
    }
    // Set only after Start has succeeded; a failed start leaves the flag false for the next
    // trigger to retry.
    m_worldReady.store(true, std::memory_order_relaxed);
}

// Callers check IsWorldReady first: on a running world this would register all readers and scripts
// again.
void CMovique::EnsureWorld() {
    try {
        StartWorld();
    } catch (const std::exception& failure) {
        // The world stays down and the next trigger tries again; say once why.
        m_failures.Report(failure.what());
        return;
    }
    for (auto& [id, reader] : m_readers) {
        try {
            reader = m_world->AddReader();
        } catch (const std::exception&) {
            // The reader keeps no world object.
        }
    }
    for (auto path = m_scripts.begin(); path != m_scripts.end();) {
        try {
            m_world->LoadScript(*path);
            ++path;
        } catch (const std::exception&) {
            path = m_scripts.erase(path);
        }
    }
    m_scriptCount.store(m_scripts.size(), std::memory_order_relaxed);
    // If every script was refused above, the world goes down again at once unless it reports
    // active scripts.
    ReleaseWorldIfIdle();
}

bool CMovique::AskScriptsActive() {
    if (!m_world) {
        return false;
    }
    try {
        return m_world->IsScriptsActive();
    } catch (const std::exception&) {
        return false;
    }
}

void CMovique::ReleaseWorldIfIdle() {
    // Without readers the world is not even asked. With one reader and no recorded script, it
    // stays only if it is up and says that scripts are active.
    const bool keep =
        !m_readers.empty() && (!m_scripts.empty() || (IsWorldReady() && AskScriptsActive()));
    if (!keep) {
        ReleaseWorld();
    }
}

void CMovique::ReleaseWorld() {
    // The entries keep their ids and lose only their world objects, so EnsureWorld can fill them
    // again.
    for (auto& [id, reader] : m_readers) {
        if (reader) {
            try {
                m_world->RemoveReader(*reader);
            } catch (const std::exception&) {
                // Tolerated.
            }
            reader.reset();
        }
    }
    ClearItems();
}

void CMovique::ClearItems() {
    // Lowered first, because clearing the movies waits for the user-interface thread and IsActive
    // may be asked meanwhile.
    m_worldReady.store(false, std::memory_order_relaxed);
    m_pictures.Clear();
    m_flashMovies.Clear();
}

}  // namespace zorvik
