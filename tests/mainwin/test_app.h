// The QApplication of the main window tests: one for the whole program, never destroyed (Qt's
// input devices, made by the first mouse event, must outlive it); and the tests' wait for what the
// event loop brings about.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace zorvik {

inline QApplication& MainWindowTestApp() {
    static int argc = 1;
    static char name[] = "mainwin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Processes posted events until `done` holds (or a generous time-out passes); tells whether it
// holds.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

}  // namespace zorvik
