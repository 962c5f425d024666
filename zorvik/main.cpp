// zorvik: the main program. It has no command-line options and shows nothing but its windows;
// every way out ends with exit code 0.
#include <QApplication>

#include "zorvik/startup.h"
#include "zorvik/termination_request.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvik"));
    // The program lives in the notification area: hiding or closing windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    CTerminationRequest termination;

    CZorvikRun run;
    try {
        run.Startup();
        if (!termination.Requested())
            QApplication::exec();
    } catch (...) {
        // Start-up failures (no resource library, a running copy, ...) carry internal texts
        // only; the shut-down below runs for whatever was brought up.
    }
    run.Shutdown();
    return 0;
}
