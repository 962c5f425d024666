/*
 * Wraps a whole installer run between loading and freeing the resource library, and binds each
 * command to the function that does it, with the matching message boxes and options.
 */
#include "installer/installer_run.h"

#include <exception>

#include "installer/delete_program_files.h"
#include "installer/flash_install.h"
#include "installer/installer_commands.h"
#include "installer/installer_messages.h"
#include "installer/stop_program.h"
#include "resources/resource_dll.h"

namespace zorvik {

int RunZorvikInstaller(std::u16string_view commandLine, IInstallerMessages& messages,
                       IInstallerMessages& flashMessages, const InstallerRunOptions& options) {
    try {
        // Comes first because the texts and dialogs of the actions are read from this library; if
        // it fails, no action runs, not even a stop or a removal.
        LoadResourceDLL();
    } catch (const std::exception&) {
        return 0;
    }
    // The functions are matched to the fields of InstallerActions by position. The second and
    // third have the same type, so swapping them would compile and exchange stop and delete.
    const int exitCode = RunInstallerCommands(
        commandLine, {
                         [&] { return InstallFlashPlayer(flashMessages, options.flash); },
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
