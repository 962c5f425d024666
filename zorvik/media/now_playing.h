// What a media player is playing now, as one line of text for the scripts (nowplaying()). Three
// sources are asked in a fixed order, the first with a text wins:
//  1. the MPRIS players on the session bus, asked by a poller thread (CPlayerPoller), so that a
//     request only reads what the latest cycle found;
//  2. VLC's main window (class "vlc"): its title, unless it is the idle title "VLC media player";
//  3. Audacious's main window (class "audacious"): its title, or nothing at all when the title
//     says "[Paused]" or "[Stopped]".
// Both players show the playing track in their window titles.
#pragma once

#include <QString>
#include <chrono>

#include "zorvik/media/player_poller.h"
#include "zorvik/media/x11_window_list.h"

namespace zorvik {

struct NowPlayingTimes {
    std::chrono::milliseconds cycle{1500};         // the poller's pause after each query
    std::chrono::milliseconds busTimeout{500};     // longest wait for one answer on the bus
    std::chrono::milliseconds windowTimeout{250};  // longest wait for the X server in a lookup
};

inline constexpr const char* kVlcWindowClass = "vlc";
inline constexpr const char* kVlcIdleTitle = "VLC media player";
inline constexpr const char* kAudaciousWindowClass = "audacious";

class CNowPlaying {
public:
    explicit CNowPlaying(NowPlayingTimes times = {});

    // The text of the first source that reports one, else empty. Never throws CNoInfoError; a
    // poller thread that cannot be started throws CGLE kThreadStartFailed.
    QString GetNowPlaying();
    // Registers a poll request and returns what the poller found last; throws CNoInfoError when
    // that is nothing.
    QString GetMprisNowPlaying();
    // The title of the topmost top-level window of that class (cut to 249 UTF-16 units); throws
    // CNoInfoError when there is none, or its title is empty.
    QString GetPlayerWindowTitle(const QString& className);

    const CPlayerPoller& Poller() const { return m_poller; }

private:
    CPlayerPoller m_poller;
    CX11WindowList m_windows;
};

// The program's one CNowPlaying, made at first use.
QString GetNowPlaying();

}  // namespace zorvik
