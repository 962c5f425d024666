// CFlashHost: one loaded movie as the engine keeps it. It owns the movie host (the player) once
// Create made one, remembers the size the player has and brings it to the frame's size before each
// picture is taken. Every operation runs on the user-interface thread.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "zorvik/engine/flash/movie_host.h"

namespace zorvik {

class CFlashHost {
public:
    // `factory` null: there is no Flash Player at all (Create throws CNoFlashError).
    CFlashHost(MovieHostFactory factory, int32_t minimumVersion, int width, int height);
    // Destroy must have run (on the user-interface thread); a player still alive here is left
    // alone rather than torn down on a foreign thread.
    ~CFlashHost();
    CFlashHost(const CFlashHost&) = delete;
    CFlashHost& operator=(const CFlashHost&) = delete;

    // Makes the player at the host's size. Throws CNoFlashError when there is no component or its
    // version is below the minimum, CZFlashError when the player cannot be made; the host then
    // has no player.
    void Create();
    void Resize(int width, int height);
    void LoadMovie(const std::string& path);
    // Paints the player's current picture over `picture` (source-over), after bringing the player
    // to width x height when its size differs. Without a player nothing changes.
    void Draw(QImage& picture, int width, int height);
    // Calls the movie's ExternalInterface (IMovieHost::CallFunction); without a player `answered`
    // gets an empty answer at once.
    void CallFunction(const std::string& request, MovieCallAnswer answered);
    // Ends the player; does nothing when there is none.
    void Destroy();

    bool HasPlayer() const { return m_player != nullptr; }
    int DrawnWidth() const { return m_drawnWidth; }
    int DrawnHeight() const { return m_drawnHeight; }

private:
    MovieHostFactory m_factory;
    std::unique_ptr<IMovieHost> m_player;
    int32_t m_minimumVersion;
    int m_width;
    int m_height;
    int m_drawnWidth = 0;
    int m_drawnHeight = 0;
};

}  // namespace zorvik
