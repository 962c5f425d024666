// The engine's Flash movies: one CFlashHost per script item, keyed by the item's identity. The map
// is changed on the engine thread only; every operation on a player runs on the user-interface
// thread as a UI task, for which the engine thread waits (after shut-down has begun the tasks do
// not run, and the operations change nothing on the players); a call's answer, which the page
// gives later, the engine thread waits for after its task, up to kFlashCallTimeout. The shut-down's
// DestroyAll walks the map on the user-interface thread while the engine thread may still be
// releasing the world: the map's changes and that walk take turns (m_mapMutex), so neither sees a
// host the other deletes.
#pragma once

#include <QImage>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zorvik/engine/flash/flash_host.h"
#include "zorvik/engine/flash/movie_host.h"

namespace zorvik {

// Version 8.0 in the control's form: the oldest Flash Player the engine accepts.
inline constexpr int32_t kMinimumFlashVersion = 0x80000;
// How long a call of a movie's function may take before it counts as failed.
inline constexpr std::chrono::milliseconds kFlashCallTimeout{5000};

class CFlashMovies {
public:
    // `factory` makes a player (null: no Flash Player); `installFlash` asks for the Flash Player
    // to be installed (may be null).
    CFlashMovies(MovieHostFactory factory, void (*installFlash)());
    ~CFlashMovies();
    CFlashMovies(const CFlashMovies&) = delete;
    CFlashMovies& operator=(const CFlashMovies&) = delete;

    // --- engine thread ---

    // Loads `movie` for `item` in a player of width x height. An item already loaded keeps its
    // movie. Without a usable Flash Player the install callback runs and the item is kept without
    // a player (it then draws nothing).
    void Load(uintptr_t item, const std::string& movie, int width, int height);
    // False when the item has no movie.
    bool Unload(uintptr_t item);
    // None when the item has no movie; else the answer, empty when the call failed or gave no
    // answer within kFlashCallTimeout.
    std::optional<std::string> Call(uintptr_t item, const std::string& request);
    // Paints the item's current picture over `picture` at its size; false when the item has no
    // movie.
    bool Draw(uintptr_t item, QImage& picture);
    // Destroys and forgets every movie (the world's release).
    void Clear();

    bool Contains(uintptr_t item) const { return m_hosts.count(item) != 0; }
    size_t Count() const { return m_hosts.size(); }

    // --- user-interface thread, shut-down ---

    // Ends every player directly; the entries stay (for Clear on the engine thread).
    void DestroyAll();

private:
    void DestroyOnUiThread(CFlashHost& host);

    MovieHostFactory m_factory;
    void (*m_installFlash)();
    // Held by the engine thread while it changes m_hosts (never while it waits for a UI task) and
    // by DestroyAll; the engine thread's own reads need no lock.
    std::mutex m_mapMutex;
    std::map<uintptr_t, std::unique_ptr<CFlashHost>> m_hosts;
};

}  // namespace zorvik
