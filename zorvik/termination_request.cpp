#include "zorvik/termination_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <csignal>
#include <initializer_list>

namespace zorvik {

namespace {

// The pipe the signal handler writes to; the handler may only touch plain values.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void InstallHandler(int signal, bool keepIgnored) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (keepIgnored && current.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

CTerminationRequest::CTerminationRequest() {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this,
                &CTerminationRequest::OnSignalPipe);
        InstallHandler(SIGTERM, false);
        InstallHandler(SIGINT, true);
        InstallHandler(SIGHUP, true);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Qt asks for a direct connection: the session manager waits for the answer.
        connect(app, &QGuiApplication::commitDataRequest, this, &CTerminationRequest::OnCommitData,
                Qt::DirectConnection);
        app->installEventFilter(this);
    }
}

CTerminationRequest::~CTerminationRequest() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == &OnTerminationSignal)
            ::signal(signal, SIG_DFL);
    }
    m_notifier.reset();
    for (int& fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool CTerminationRequest::eventFilter(QObject* watched, QEvent* event) {
    // The application's own Quit would first ask every window to close, and the main dialog
    // only hides when asked; the end of the session ends the loop directly instead.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        Request();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CTerminationRequest::OnCommitData() {
    if (m_commitData)
        m_commitData();
}

void CTerminationRequest::OnSignalPipe() {
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    Request();
}

void CTerminationRequest::Request() {
    m_requested = true;
    // Leaves every running loop, also that of an open message box; windows are not asked to
    // close, the shut-down after the loop tears everything down in its own order.
    QCoreApplication::exit(0);
}

}  // namespace zorvik
