// Ends the program's event loop, so that the normal shut-down runs, when the session asks the
// program to end: SIGTERM (also SIGINT and SIGHUP unless they were ignored when the program
// started) or the session manager's commit-data request at logout. The signal handler only
// writes a byte to a pipe; the event loop reads it on the user-interface thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class CTerminationRequest : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process, created right after the application object.
    CTerminationRequest();
    ~CTerminationRequest() override;

    // Whether an end was requested; checked before the event loop starts, since an exit request
    // made while no loop runs would be lost.
    bool Requested() const { return m_requested; }

private:
    void Request();
    void OnSignalPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_requested = false;
};
