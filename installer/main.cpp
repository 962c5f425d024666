// Zorvik.Installer: installs the animation pack named on its command line, or, with a switch,
// stops the main program, removes its folders or installs the Flash Player (installer_commands.h).
#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "installer/flash_install.h"
#include "installer/installer_commands.h"
#include "installer/installer_messages.h"
#include "installer/installer_run.h"

int main(int argc, char** argv) {
    using namespace zorvik;
    // Read before Qt takes its own options out of the arguments.
    const std::u16string commandLine = JoinCommandLine(argc, argv);
    const InstallerSwitches switches = FindSwitches(commandLine);
    // Stopping and removing run without a display; everything else may show a message box.
    const bool quiet = (switches.stop || switches.deleteFiles) && !switches.installFlash;
    std::unique_ptr<QCoreApplication> application;
    if (quiet) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Zorvik.Installer"));
    CInstallerMessageBoxes messages;
    CInstallerMessageBoxes flashMessages(&FlashMessageCaption);
    return RunZorvikInstaller(commandLine, messages, flashMessages);
}
