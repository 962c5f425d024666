// zorvik: the main program. It has no command-line options and shows nothing but its windows;
// every way out ends with exit code 0. A failure that ends it is told after the shut-down.
#include <QApplication>
#include <optional>

#include "zorvik/failure_notice.h"
#include "zorvik/startup.h"
#include "zorvik/termination_request.h"

namespace zorvik {

namespace {

// Without any display the program still serves the video applications: it runs without windows
// on screen instead of failing to start.
void RunWithoutWindowsWhenThereIsNoDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

}  // namespace zorvik

int main(int argc, char** argv) {
    using namespace zorvik;
    RunWithoutWindowsWhenThereIsNoDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvik"));
    // The program lives in the notification area: hiding or closing windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    CTerminationRequest termination;

    CZorvikRun run;
    termination.SetCommitData([&run] { run.CommitData(); });
    std::optional<CFailureNotice> failure;
    try {
        run.Startup();
        if (!termination.Requested())
            QApplication::exec();
        if (const std::exception_ptr ended = run.Failure())
            std::rethrow_exception(ended);
    } catch (const CAlreadyRunning&) {
        // The second copy has said so already.
    } catch (const std::exception& error) {
        failure.emplace(error);
    } catch (...) {
    }
    // The shut-down runs for whatever was brought up.
    run.Shutdown();
    if (failure)
        failure->Tell();
    return 0;
}
