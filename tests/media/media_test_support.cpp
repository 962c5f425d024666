/*
 * Runs real helper processes for media tests: a D-Bus daemon, mpv playing a generated track, a
 * Python script that owns a player name but never answers, and an X server, plus a plain X window
 * with chosen properties. The bus and display constructors export their addresses in the process
 * environment, and their destructors unset them. The players need the bus first and must go before
 * it; the test window connects to whatever DISPLAY names. Constructors don't throw on a failed
 * start but leave an empty address, an error text or an unset flag behind.
 */
#include "tests/media/media_test_support.h"

#include <signal.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <cstdlib>

namespace mediatest {

namespace {

using Clock = std::chrono::steady_clock;

void EndProcess(QProcess& process) {
    // processId() is 0 for a process that isn't running, and kill() with 0 would signal the test's
    // own process group.
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
    // The SIGCONT before this wakes a process that Freeze() left stopped. The wait afterwards
    // reaps it.
    process.kill();
    process.waitForFinished(30000);
}

// A line the process writes on its standard output, read within `limit`.
QString ReadLine(QProcess& process, std::chrono::milliseconds limit) {
    // Waits in slices of at most 100 ms, because no event loop runs here to fetch output or notice
    // an exit. An empty result means time-out, early exit or a blank line.
    const auto deadline = Clock::now() + limit;
    while (!process.canReadLine()) {
        if (Clock::now() > deadline || process.state() == QProcess::NotRunning) {
            return {};
        }
        process.waitForReadyRead(100);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

QString HelperConnectionName() {
    // Qt shares connections by name, so a new name for each call gives a connection of its own.
    static std::atomic<int> counter{0};
    return QStringLiteral("media-test-%1").arg(counter.fetch_add(1));
}

// One call on the private bus from the test's side; the answer, or an error message.
QDBusMessage CallOnBus(const QString& address, const QDBusMessage& call) {
    const QString name = HelperConnectionName();
    QDBusMessage reply;
    {
        // The inner scope drops this handle before disconnectFromBus(), which can't close the
        // connection while a handle still refers to it.
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        reply = connection.call(call, QDBus::Block, 5000);
    }
    QDBusConnection::disconnectFromBus(name);
    return reply;
}

}  // namespace

// Checks the condition at least once, then every 20 ms. The thread sleeps without processing Qt
// events, so `done` must not depend on the event loop. A slow `done` can stretch the wait past the
// limit.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

CPrivateBus::CPrivateBus() {
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // The address arrives on standard output (descriptor 1), which is why standard error is kept
    // apart. --nofork keeps the daemon this object's child, so that EndProcess() ends the right
    // process.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(30000)) {
        return;
    }
    m_address = ReadLine(m_daemon, std::chrono::seconds(30));
    if (!m_address.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
}

CPrivateBus::~CPrivateBus() {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EndProcess(m_daemon);
}

// The daemon itself answers, so a frozen or silent owner still counts as having the name. A failed
// call gives false.
bool CPrivateBus::HasName(const QString& name) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << name;
    const QDBusMessage reply = CallOnBus(m_address, call);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

namespace {

QString MprisPlugin() {
    for (const char* path : {"/usr/lib/mpv-mpris/mpris.so", "/etc/mpv/scripts/mpris.so"}) {
        if (QFile::exists(QString::fromLatin1(path))) {
            return QString::fromLatin1(path);
        }
    }
    return {};
}

const QString kMpvService = QStringLiteral("org.mpris.MediaPlayer2.mpv");

}  // namespace

// Any failure before or at the start of mpv is kept in m_error, which WaitUntilPlaying() checks
// first.
CMpvPlayer::CMpvPlayer(const CPrivateBus& bus, const TrackTags& tags) : m_bus(bus) {
    const QString plugin = MprisPlugin();
    if (plugin.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        m_error = QStringLiteral("mpv, its MPRIS plugin or sox is missing (scripts/deps.sh)");
        return;
    }
    const QString track = m_folder.filePath(QStringLiteral("track.ogg"));
    const QString tagFile = m_folder.filePath(QStringLiteral("tags.txt"));
    {
        // The scope closes the file, and so flushes it, before sox reads it.
        QFile file(tagFile);
        file.open(QIODevice::WriteOnly);
        const auto tag = [&](const char* key, const QString& value) {
            // An empty value writes no line at all, so the track lacks that tag instead of
            // carrying an empty one.
            if (!value.isEmpty()) {
                file.write(QByteArray(key) + '=' + value.toUtf8() + '\n');
            }
        };
        tag("ARTIST", tags.artist);
        tag("TITLE", tags.title);
        tag("ALBUM", tags.album);
    }
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
               QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("--comment-file"), tagFile,
               track, QStringLiteral("synth"), QStringLiteral("5"), QStringLiteral("sine"),
               QStringLiteral("440")});
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0) {
        m_error = QStringLiteral("sox failed: ") + QString::fromUtf8(sox.readAllStandardError());
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // The null outputs need neither sound card nor display. The tone lasts five seconds, so the
    // endless loop keeps mpv playing for as long as a test needs.
    m_process.start(
        QStringLiteral("mpv"),
        {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
         QStringLiteral("--idle=no"), QStringLiteral("--loop-file=inf"),
         QStringLiteral("--script=") + plugin, track});
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("mpv did not start");
    }
}

CMpvPlayer::~CMpvPlayer() {
    EndProcess(m_process);
}

bool CMpvPlayer::WaitUntilPlaying() {
    if (!m_error.isEmpty()) {
        return false;
    }
    // Two stages: the plugin first has to own its name, then report "Playing". An error reply
    // counts as not yet and is tried again.
    return WaitFor([this] {
        if (!m_bus.HasName(kMpvService)) {
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            kMpvService, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
        const QDBusMessage reply = CallOnBus(m_bus.Address(), call);
        // Properties.Get wraps its result in a D-Bus variant, hence the extra unwrapping before
        // the comparison.
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().constFirst().value<QDBusVariant>().variant().toString() ==
                   QLatin1String("Playing");
    });
}

// True means that the player replied without an error. A frozen player can't reply, so the call
// then fails after the 5 seconds of CallOnBus().
bool CMpvPlayer::Call(const char* method) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kMpvService, QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(method));
    return CallOnBus(m_bus.Address(), call).type() == QDBusMessage::ReplyMessage;
}

bool CMpvPlayer::Pause() {
    return Call("Pause");
}

bool CMpvPlayer::Play() {
    return Call("Play");
}

// A stopped process keeps its bus connection and its name but answers nothing until Thaw().
void CMpvPlayer::Freeze() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP);
}

void CMpvPlayer::Thaw() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
}

CSilentPlayer::CSilentPlayer(const CPrivateBus& bus, const QString& suffix) {
    // Owns the name and never reads a message: every call to it waits for ever.
    const QString program = QStringLiteral(
                                "import dbus, sys, time\n"
                                "bus = dbus.SessionBus()\n"
                                "bus.request_name('org.mpris.MediaPlayer2.%1')\n"
                                "print('ready', flush=True)\n"
                                "time.sleep(3600)\n")
                                .arg(suffix);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    m_process.setProcessEnvironment(environment);
    // Debian's interpreter, where python3-dbus is installed.
    m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program});
    // The script prints "ready" only after request_name() returns, so the name is owned once this
    // line is read. Its flush matters because Python buffers output to a pipe.
    m_ready = m_process.waitForStarted(30000) &&
              ReadLine(m_process, std::chrono::seconds(30)) == QLatin1String("ready");
}

CSilentPlayer::~CSilentPlayer() {
    EndProcess(m_process);
}

CPrivateDisplay::CPrivateDisplay() {
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1 lets the server pick a free display and write its number to standard output:
    // "99" becomes ":99". -noreset keeps it from resetting when its last client leaves.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-noreset"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(30000)) {
        return;
    }
    const QString number = ReadLine(m_server, std::chrono::seconds(30));
    if (!number.isEmpty()) {
        m_display = QLatin1Char(':') + number;
        qputenv("DISPLAY", m_display.toUtf8());
    }
}

CPrivateDisplay::~CPrivateDisplay() {
    qunsetenv("DISPLAY");
    EndProcess(m_server);
}

void CPrivateDisplay::Freeze() {
    ::kill(static_cast<pid_t>(m_server.processId()), SIGSTOP);
}

void CPrivateDisplay::Thaw() {
    ::kill(static_cast<pid_t>(m_server.processId()), SIGCONT);
}

// Closing the connection also makes the X server destroy the window created through it.
struct CTestWindow::Connection {
    xcb_connection_t* handle = nullptr;
    ~Connection() {
        if (handle) {
            xcb_disconnect(handle);
        }
    }
};

namespace {

// Creates the atom if the server doesn't know it yet; a failed request gives XCB_ATOM_NONE. The
// caller owns xcb replies and releases them with free().
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

void SetProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                 xcb_atom_t type, const QByteArray& value) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(value.size()), value.constData());
}

}  // namespace

CTestWindow::CTestWindow(const QString& instance, const QString& windowClass, const QString& title,
                         TitleForm form)
    : m_connection(std::make_unique<Connection>()) {
    int screenNumber = 0;
    m_connection->handle = xcb_connect(nullptr, &screenNumber);
    xcb_connection_t* c = m_connection->handle;
    if (xcb_connection_has_error(c)) {
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // WM_CLASS holds two strings, each ended by a NUL: "a" and "B" give the four bytes a, NUL, B,
    // NUL.
    QByteArray classValue = instance.toLatin1() + '\0' + windowClass.toLatin1() + '\0';
    SetProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, classValue);
    if (form == TitleForm::kNetWmName) {
        SetProperty(c, window, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), title.toUtf8());
        // The decoy in WM_NAME shows up if a reader prefers the older property. With an empty
        // title it is left out, so the window has no other name to fall back on.
        if (!title.isEmpty()) {  // _NET_WM_NAME comes first
            SetProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, QByteArray("ignored"));
        }
    } else {
        SetProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title.toLatin1());
    }
    // xcb only buffers this request. Waiting for the reply below sends it, and the server handles
    // one client's requests in order.
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // all arrived
    m_window = window;
}

// Defined here because unique_ptr needs the complete Connection type to delete it.
CTestWindow::~CTestWindow() = default;

}  // namespace mediatest
