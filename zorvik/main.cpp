// zorvik: the main program. It has no command-line options and shows nothing but its windows;
// every way out ends with exit code 0.
#include <QApplication>

#include "zorvik/startup.h"
#include "zorvik/termination_request.h"

namespace {

// Without any display the program still serves the video applications: it runs without windows
// on screen instead of failing to start.
void RunWithoutWindowsWhenThereIsNoDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char** argv) {
    RunWithoutWindowsWhenThereIsNoDisplay();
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
