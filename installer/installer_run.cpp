#include "installer/installer_run.h"

#include <exception>

#include "installer/delete_program_files.h"
#include "installer/installer_commands.h"
#include "installer/installer_messages.h"
#include "installer/stop_program.h"
#include "resources/resource_dll.h"

namespace zorvik {

namespace {

// Flash movies are played by a component that this version does not install yet: the user is
// told so, and the action ends with exit code 0.
int InstallFlashPlayer(IInstallerMessages& messages) {
    messages.Show(kFlashNotAvailableText, InstallerBox::Information);
    return 0;
}

}  // namespace

int RunZorvikInstaller(std::u16string_view commandLine, IInstallerMessages& messages,
                       IInstallerMessages& flashMessages, const InstallerRunOptions& options) {
    try {
        LoadResourceDLL();
    } catch (const std::exception&) {
        return 0;
    }
    const int exitCode = RunInstallerCommands(
        commandLine, {
                         [&] { return InstallFlashPlayer(flashMessages); },
                         [] { StopRunningProgram(); },
                         [] { DeleteProgramFiles(); },
                         [&](std::u16string_view line) {
                             return InstallPackFromCommandLine(line, messages, options.pack);
                         },
                     });
    FreeResourceDLL();
    return exitCode;
}

}  // namespace zorvik
