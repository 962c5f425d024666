// Ends the program's event loop, so that the normal shut-down runs, when the session asks the
// program to end: SIGTERM (also SIGINT and SIGHUP unless they were ignored when the program
// started) or the session manager's end of the session (its "die", which reaches the
// application as a Quit event). The signal handler only writes a byte to a pipe; the event loop
// reads it on the user-interface thread.
//
// The session manager's commit-data request is not an end: it comes also when the session is
// only saved, and a logout it belongs to may still be cancelled. It saves the program's data and
// the program goes on.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zorvik {

class CTerminationRequest : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process, created right after the application object.
    CTerminationRequest();
    ~CTerminationRequest() override;

    // Whether an end was requested; checked before the event loop starts, since an exit request
    // made while no loop runs would be lost.
    bool Requested() const { return m_requested; }

    // What the commit-data request runs (saving the settings).
    void SetCommitData(std::function<void()> commitData) { m_commitData = std::move(commitData); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Request();
    void OnSignalPipe();
    void OnCommitData();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_commitData;
    bool m_requested = false;
};

}  // namespace zorvik
