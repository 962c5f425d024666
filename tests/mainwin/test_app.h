// The main window tests' application (TestApplication()) and their wait for what the event loop
// brings about.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "tests/support/test_application.h"

namespace zorvik {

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
