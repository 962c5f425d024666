// Zorvik.Installer -qz_install_flash: one installation per session (flash_install_lock.h), the
// component's version, the question, the download on a worker thread (animation_pack through
// pack_python) with the download dialog, and the checked installation of the component.
#pragma once

#include <cstdint>
#include <string>

#include "resources/resource_ids.h"

namespace zorvik {

class IInstallerMessages;

// The caption of each message of the installation.
unsigned FlashMessageCaption(unsigned textId);

struct FlashInstallOptions {
    // Folder of animation_pack.py; empty: "modules" beside the program.
    std::string pythonModulesFolder;
};

// The version of the installed component in the control's form; 0 when there is none that
// verifies.
int32_t GetFlashVersion();

// The download address: the value flash_download_address of [SOFTWARE\Quenlo\Zorvik], the
// current user's hive first, else the pinned package's tarball address.
std::string FlashDownloadAddress();

// The whole action; always returns 0.
int InstallFlashPlayer(IInstallerMessages& messages, const FlashInstallOptions& options = {});

}  // namespace zorvik
