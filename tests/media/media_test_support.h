// Real media players for the now-playing tests: a private session bus (dbus-daemon), mpv with its
// MPRIS plugin playing a short tagged sound that the test makes (sox), a D-Bus service that takes
// an MPRIS name and never answers, and a private X server (Xvfb) with windows of a chosen class
// and title.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace mediatest {

// Waits (without a fixed sleep) until `done` holds; false when `limit` passes first.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(30));

// A dbus-daemon of the test's own; DBUS_SESSION_BUS_ADDRESS names it while the object lives.
class CPrivateBus {
public:
    CPrivateBus();
    ~CPrivateBus();
    bool Running() const { return !m_address.isEmpty(); }
    const QString& Address() const { return m_address; }
    // Whether `name` is owned on the bus.
    bool HasName(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
};

struct TrackTags {
    QString artist, title, album;  // an empty text leaves the tag out
};

// mpv (no window, no sound output) playing a tagged Ogg Vorbis file in a loop, with the MPRIS
// plugin on the private bus.
class CMpvPlayer {
public:
    CMpvPlayer(const CPrivateBus& bus, const TrackTags& tags);
    ~CMpvPlayer();
    // True once the player's MPRIS name is on the bus and it reports "Playing".
    bool WaitUntilPlaying();
    // MPRIS Pause / Play on the player.
    bool Pause();
    bool Play();
    // SIGSTOP / SIGCONT: a player that stops answering, and comes back.
    void Freeze();
    void Thaw();
    QString Error() const { return m_error; }

private:
    bool Call(const char* method);
    const CPrivateBus& m_bus;
    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_error;
};

// A python3-dbus service that owns org.mpris.MediaPlayer2.<suffix> and never answers a call.
class CSilentPlayer {
public:
    CSilentPlayer(const CPrivateBus& bus, const QString& suffix);
    ~CSilentPlayer();
    bool Ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// An Xvfb of the test's own; DISPLAY names it while the object lives.
class CPrivateDisplay {
public:
    CPrivateDisplay();
    ~CPrivateDisplay();
    bool Running() const { return !m_display.isEmpty(); }
    const QString& Display() const { return m_display; }
    void Freeze();
    void Thaw();
    qint64 Pid() const { return m_server.processId(); }

private:
    QProcess m_server;
    QString m_display;
};

// A top-level window made directly through xcb on DISPLAY, with WM_CLASS (instance, class) and a
// title (as _NET_WM_NAME in UTF-8, or only as the Latin-1 WM_NAME).
class CTestWindow {
public:
    enum class TitleForm { kNetWmName, kWmNameOnly };
    CTestWindow(const QString& instance, const QString& windowClass, const QString& title,
                TitleForm form = TitleForm::kNetWmName);
    ~CTestWindow();
    bool Made() const { return m_window != 0; }
    uint32_t Id() const { return m_window; }

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    uint32_t m_window = 0;
};

}  // namespace mediatest
