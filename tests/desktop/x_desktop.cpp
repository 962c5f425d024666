/*
 * Runs a private X server and, on request, a window manager, compositor and notification area as
 * child processes. CXDesktop::Get() starts the server and sets DISPLAY before the application is
 * made, because the application connects with what it finds there. The later processes go through
 * Start() and Stop(), which judge arrival and departure by who owns an X selection as well as by
 * the state of the process. These checks travel over the application's own xcb connection, so they
 * work only once it exists. Waits on these processes run in WaitFor(), which keeps events flowing
 * meanwhile.
 */
#include "tests/desktop/x_desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/settings.h"
#include "resources/resource_dll.h"
#include "tests/support/test_application.h"
#include "zorvik/ui/window_frame.h"

namespace zorvik {

namespace {

// The connection belongs to Qt and must not be closed here. Qt offers this interface only on an
// X11 platform, so the function relies on the constructor having chosen xcb.
xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(const char* name) {
    // The 0 (only_if_exists) has the server create an unknown name, so an atom comes back even
    // before another client has used it.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

bool SelectionOwned(const char* selection) {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        Connection(), xcb_get_selection_owner(Connection(), Atom(selection)), nullptr);
    // The server clears the owner when the owning client disconnects, so a process that was killed
    // also counts as gone. A failed request reads as not owned.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// Starts Xvfb on a free display (it writes the number it took to a pipe when it is ready); the
// server ends with this process, however it ends.
std::string StartXServer() {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    // Taken before the fork for the child's check: if the parent ended before prctl() took effect,
    // no death signal would come, and the changed getppid() is the only sign of it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Linux ties this signal to the thread that forked, so the first call of Get() belongs on
        // a thread that lasts as long as the tests.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        // pipe() sets no close-on-exec flag, so the write end survives execlp() under the same
        // number.
        const std::string fd = std::to_string(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // With -noreset the server keeps its state when its last client disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-wr",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when Xvfb cannot be executed. _exit() skips the exit handlers and stdio
        // buffers copied from the parent, and closing the pipe gives the parent an end of file.
        _exit(127);
    }
    // While the parent held this end open, read() below would block forever if the child ended
    // without writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // An early end of file leaves the number empty, and a failed fork gets here the same way. A
    // server that writes "7" and a newline yields ":7".
    if (pid < 0 || number.empty())
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    return ":" + number;
}

}  // namespace

CXDesktop& CXDesktop::Get() {
    // Never deleted, so no QProcess member is torn down during static destruction, after the
    // things it depends on.
    static CXDesktop* desktop = new CXDesktop();
    return *desktop;
}

CXDesktop::CXDesktop() {
    setenv("DISPLAY", StartXServer().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    TestApplication();
}

bool CXDesktop::WaitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling any event.
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        // A short nested loop instead of a sleep: process state changes and X events are delivered
        // by it, and many conditions waited for depend on them.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Replaces whatever `process` held; destroying a QProcess that still runs kills its program. On
// failure the new object stays in place, so a later Stop() still clears it.
bool CXDesktop::Start(std::unique_ptr<QProcess>& process, const QString& program,
                      const QStringList& arguments, const std::function<bool()>& ready) {
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        std::fprintf(stderr, "cannot start %s (scripts/deps.sh installs it)\n",
                     qPrintable(program));
        return false;
    }
    // The wait also ends when the program dies early, which saves the full timeout. The second
    // test then tells the two endings apart, so a selection owned by some other process does not
    // pass for success.
    return WaitFor([&] { return ready() || process->state() == QProcess::NotRunning; }) &&
           process->state() == QProcess::Running;
}

// Does nothing if the program was never started, so a tear-down may call it regardless. A program
// that ignores the polite request for the whole wait is killed when reset() destroys its QProcess.
// The last wait is for the server to drop the selection; otherwise a following Start() could take
// the old owner for the new one.
void CXDesktop::Stop(std::unique_ptr<QProcess>& process, const std::function<bool()>& gone) {
    if (!process)
        return;
    process->terminate();
    WaitFor([&] { return process->state() == QProcess::NotRunning; });
    process.reset();
    WaitFor(gone);
}

bool CXDesktop::WindowManagerRunning() const {
    // The suffix 0 in this and the other selection names is the screen number; the server is
    // started with screen 0 alone.
    return SelectionOwned("WM_S0");
}

bool CXDesktop::StartWindowManager(const QString& configFile) {
    QStringList arguments{"--sm-disable"};
    if (!configFile.isEmpty())
        arguments << "--config-file" << configFile;
    return Start(m_windowManager, "openbox", arguments, [this] { return WindowManagerRunning(); });
}

void CXDesktop::StopWindowManager() {
    Stop(m_windowManager, [this] { return !WindowManagerRunning(); });
}

bool CXDesktop::ReconfigureWindowManager() {
    QProcess reconfigure;
    reconfigure.setProcessChannelMode(QProcess::ForwardedChannels);
    // A second, short-lived openbox passes the request to the running one. Success means that this
    // helper ended well, not that the new configuration is already in effect.
    reconfigure.start("openbox", {"--reconfigure"});
    if (!reconfigure.waitForStarted())
        return false;
    WaitFor([&] { return reconfigure.state() == QProcess::NotRunning; });
    return reconfigure.exitStatus() == QProcess::NormalExit && reconfigure.exitCode() == 0;
}

bool CXDesktop::Composited() const {
    return SelectionOwned("_NET_WM_CM_S0");
}

bool CXDesktop::StartCompositor() {
    return Start(m_compositor, "xcompmgr", {}, [this] { return Composited(); });
}

void CXDesktop::StopCompositor() {
    Stop(m_compositor, [this] { return !Composited(); });
}

bool CXDesktop::TrayRunning() const {
    return SelectionOwned("_NET_SYSTEM_TRAY_S0");
}

bool CXDesktop::StartTray() {
    // Aligned right on the 1280-pixel-wide screen, the 120-pixel panel begins at x = 1160.
    return Start(m_tray, "trayer",
                 {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                  "--height", "28", "--SetDockType", "true"},
                 [this] { return TrayRunning(); });
}

void CXDesktop::StopTray() {
    Stop(m_tray, [this] { return !TrayRunning(); });
}

bool CXDesktop::WindowManagerAllows(const QWidget& window, const char* action) const {
    xcb_connection_t* c = Connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The length 64 counts 32-bit units, so up to 64 atoms are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, Atom("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    bool allowed = false;
    // A window without the property answers with format 0 and so allows nothing.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 20 bytes are 5 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        const xcb_atom_t wanted = Atom(action);
        for (int i = 0; i < count; ++i)
            allowed = allowed || atoms[i] == wanted;
    }
    std::free(reply);
    return allowed;
}

bool CXDesktop::Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start("xdotool", arguments);
    if (!tool.waitForStarted()) {
        std::fprintf(stderr, "cannot start xdotool (scripts/deps.sh installs it)\n");
        return false;
    }
    WaitFor([&] { return tool.state() == QProcess::NotRunning; });
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QRect CXDesktop::ServerGeometry(const QWidget& window) const {
    // The qualification picks the free function; the bare name would find this member and recurse
    // without end.
    return zorvik::ServerGeometry(window);
}

QImage CXDesktop::Grab() const {
    // Window 0 stands for the whole screen.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

void BeginUserSession(const QTemporaryDir& home) {
    // Each variable's name doubles as its folder's name below `home`. They are set before the
    // library is loaded and the settings path is asked for, so that both see this session.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, (home.path() + "/" + name).toUtf8());
    qputenv("ZORVIK_MACHINE_REGISTRY", qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini");
    LoadResourceDLL();
    const QString settings = QString::fromStdU16String(GetSettingsFilePath());
    QDir().mkpath(QFileInfo(settings).path() + "/scripts");
}

}  // namespace zorvik
