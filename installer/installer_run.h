// The whole run of Zorvik.Installer after its command line was read: the resource library, the
// actions the switches select, the exit code. main() adds the application object and the
// message boxes; tests run the same with boxes they answer themselves.
#pragma once

#include <string_view>

#include "installer/flash_install.h"
#include "installer/pack_install.h"
#include "resources/resource_ids.h"

namespace zorvik {

class IInstallerMessages;

struct InstallerRunOptions {
    PackInstallOptions pack;
    FlashInstallOptions flash;
};

// Loads the resource library (without it: exit code 0 and nothing shown), runs the commands
// (installer_commands.h) and frees the library. `messages` shows the pack installation's boxes,
// `flashMessages` those of the Flash Player installation. Returns the exit code.
int RunZorvikInstaller(std::u16string_view commandLine, IInstallerMessages& messages,
                       IInstallerMessages& flashMessages, const InstallerRunOptions& options = {});

}  // namespace zorvik
