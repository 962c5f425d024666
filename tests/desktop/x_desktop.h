// A desktop of the test program's own: an X server (Xvfb, white root window) that the program's
// application connects to through the xcb platform, and on request the openbox window manager
// and the xcompmgr compositing manager and a notification area (trayer, a panel at the top
// right), each a real process. xdotool moves and clicks the real pointer.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;
class QWidget;

namespace zorvik {

// One user session below `home`: its own data, configuration and runtime folders (the user
// scripts folder made), the staged registry, and the staged resource library loaded; the test
// frees the library (FreeResourceDLL) when it ends.
void BeginUserSession(const QTemporaryDir& home);

class CXDesktop {
public:
    // The program's desktop, started at first use; DISPLAY names it from then on, and the
    // application (made here, never destroyed) is connected to it.
    static CXDesktop& Get();

    // openbox, with an rc.xml of the caller's (or its defaults); true once it manages windows.
    bool StartWindowManager(const QString& configFile = {});
    void StopWindowManager();
    // Makes the running openbox read its configuration again.
    bool ReconfigureWindowManager();
    // xcompmgr; true once it owns the compositing manager selection.
    bool StartCompositor();
    void StopCompositor();
    bool Composited() const;

    // trayer at the top right of the screen; true once it owns the system tray selection.
    bool StartTray();
    void StopTray();
    bool TrayRunning() const;

    // Whether the window manager offers `action` (an _NET_WM_ACTION_ name) for the window.
    bool WindowManagerAllows(const QWidget& window, const char* action) const;

    // Runs xdotool with `arguments` while the application goes on handling its events.
    bool Xdotool(const QStringList& arguments);
    // The place of a shown top-level window on the root window, as the X server has it.
    QRect ServerGeometry(const QWidget& window) const;
    // What the screen shows.
    QImage Grab() const;

    // Handles the application's events until `done` holds; false when `milliseconds` pass first.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000);

private:
    CXDesktop();
    bool Start(std::unique_ptr<QProcess>& process, const QString& program,
               const QStringList& arguments, const std::function<bool()>& ready);
    void Stop(std::unique_ptr<QProcess>& process, const std::function<bool()>& gone);
    bool WindowManagerRunning() const;

    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_compositor;
    std::unique_ptr<QProcess> m_tray;
};

}  // namespace zorvik
