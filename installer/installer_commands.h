// The command line of Zorvik.Installer: which actions it runs, in which order, and the exit code.
// Each switch counts when it occurs anywhere in the whole command line (case-sensitive).
//
//   -qz_install_flash   Flash Player installation; its result is the exit code
//   -qz_stop            StopRunningProgram
//   -qz_delete          DeleteProgramFiles
//   none of the three   InstallPackFromCommandLine with the whole command line
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorvik {

struct InstallerSwitches {
    bool installFlash = false;
    bool stop = false;
    bool deleteFiles = false;
};
InstallerSwitches FindSwitches(std::u16string_view commandLine);

// The whole command line from a program's arguments (argv[1] on): the arguments joined by
// blanks, each one that holds a blank, a double quote or a backslash written in double quotes (with
// \" and
// \\ inside), as SplitCommandLine reads them back.
std::u16string JoinCommandLine(int argc, const char* const* argv);

struct InstallerActions {
    std::function<int()> installFlash;
    std::function<void()> stop;
    std::function<void()> deleteFiles;
    std::function<int(std::u16string_view commandLine)> installPack;
};

// Runs the actions the command line selects, in this order: the Flash Player installation, the
// stop, then the removal of the program files, or, when neither of the first two ran and there
// is no -qz_delete, the pack installation. Returns the exit code (0 unless the Flash Player
// installation or the pack installation set it).
int RunInstallerCommands(std::u16string_view commandLine, const InstallerActions& actions);

}  // namespace zorvik
