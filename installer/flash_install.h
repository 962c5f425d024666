// Zorvik.Installer -qz_install_flash: one installation per session (flash_install_lock.h), the
// component's version, the question, the download on a worker thread (animation_pack through
// pack_python) with the download dialog, and the checked installation of the component.
#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

class IInstallerMessages;

inline constexpr unsigned kFlashFailureCaption = 4115;
inline constexpr unsigned kFlashFailureText = 4116;
inline constexpr unsigned kFlashQuestionText = 4117;
inline constexpr unsigned kFlashQuestionCaption = 4118;
inline constexpr unsigned kFlashInformationCaption = 4119;
inline constexpr unsigned kFlashInformationText = 4120;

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
