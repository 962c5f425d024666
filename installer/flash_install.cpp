/*
 * Runs the Flash installation from taking the lock to the final message. InstallFlashPlayer holds
 * the lock throughout, checks the installed version, asks the user and then runs the dialog while
 * a worker thread downloads. The worker reports through the dialog's Post functions and the dialog
 * does the installing. The path of the downloaded file comes back by reference, for the cleanup
 * after the join.
 */
#include "installer/flash_install.h"

#include <pthread.h>
#include <QFile>
#include <exception>
#include <optional>
#include <thread>

#include "common/exceptions.h"
#include "common/registry.h"
#include "flash/ruffle_pin.h"
#include "installer/flash_download_dialog.h"
#include "installer/flash_install_lock.h"
#include "installer/installer_messages.h"
#include "installer/pack_python/pack_python.h"
#include "zorvik/flash/ruffle_component.h"

namespace zorvik {

namespace {

// Version 8.0 in the control's form.
constexpr int32_t kMinimumVersion = 0x80000;

// The worker: the interpreter, the download, then the dialog is told. `downloaded` receives the
// local file before the dialog hears of it.
void DownloadOnWorker(CFlashDownloadDialog& dialog, const std::string& address,
                      const std::string& modulesFolder, std::string& downloaded) {
    // Linux limits a thread name to 15 characters, which this one fills exactly; a longer name
    // would be refused.
    pthread_setname_np(pthread_self(), "zorvik-download");
    try {
        InitPackPython(modulesFolder);
        downloaded =
            DownloadFile(address, [&dialog](uint8_t value) { dialog.PostProgress(value); });
        dialog.PostDone(QString::fromStdString(downloaded));
    } catch (const std::exception&) {
        // Reached when either the interpreter's start or the download throws; without this post
        // the dialog would stay open until the user cancels it.
        dialog.PostFailed();
    }
    // Runs after success and failure alike, on the same thread that started the interpreter.
    ShutdownPackPython();
}

}  // namespace

// Has the signature that CInstallerMessageBoxes expects of its caption function, so main can hand
// it over as a plain pointer.
unsigned FlashMessageCaption(unsigned textId) {
    switch (textId) {
        case kFlashFailureText:
            return kFlashFailureCaption;
        case kFlashQuestionText:
            return kFlashQuestionCaption;
        default:
            return kFlashInformationCaption;
    }
}

int32_t GetFlashVersion() {
    return RuffleComponentVersion();
}

std::string FlashDownloadAddress() {
    for (RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
        const std::optional<std::string> address =
            ReadRegistryString(hive, kZorvikKey, "flash_download_address");
        // An empty value counts as missing: an empty entry for the current user falls through to
        // the machine's hive and then to the pinned address.
        if (address && !address->empty()) {
            return *address;
        }
    }
    return std::string(ruffle_pin::kTarballAddress);
}

int InstallFlashPlayer(IInstallerMessages& messages, const FlashInstallOptions& options) {
    std::optional<CFlashInstallLock> lock;
    try {
        lock.emplace();
    } catch (const CGLE&) {
        return 0;  // another installation runs: silently
    }
    const int32_t versionBefore = GetFlashVersion();
    // The major number sits above the low sixteen bits: 8 * 65536 is 0x80000. A version of 0,
    // meaning no component that verifies, lies below it and leads on to the question.
    if (versionBefore >= kMinimumVersion) {
        messages.Show(kFlashInformationText, InstallerBox::Information);
        return 0;
    }
    if (!messages.Show(kFlashQuestionText, InstallerBox::WarningQuestion)) {
        return 0;
    }
    CFlashDownloadDialog dialog(messages, UserRuffleFolder());
    std::string downloaded;
    // The dialog and its progress bar exist before the worker starts: nothing it posts is lost.
    std::thread worker(&DownloadOnWorker, std::ref(dialog), FlashDownloadAddress(),
                       options.pythonModulesFolder, std::ref(downloaded));
    dialog.exec();
    // The worker holds references to dialog and downloaded, so it must end before either is read
    // here or destroyed. After a cancel this waits until the worker has finished.
    worker.join();
    if (!downloaded.empty()) {
        // The path is set as soon as the download succeeds, so the file is removed even if the
        // user cancelled or the installation failed.
        QFile::remove(QString::fromStdString(downloaded));
    }
    if (dialog.Installed()) {
        messages.Show(kFlashInformationText, InstallerBox::Information);
    }
    return 0;
}

}  // namespace zorvik
