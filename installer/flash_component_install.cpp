/*
 * Replaces the component folder with the contents of a downloaded tarball in stages: hash, unpack,
 * verify, swap. A stage that fails returns false before the next begins, and the component folder
 * is not moved until the unpacked files have verified. The temporary folder holds everything in
 * between, so leaving InstallFlashComponent on any path deletes it.
 */
#include "installer/flash_component_install.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "flash/ruffle_pin.h"
#include "zorvik/flash/ruffle_component.h"

namespace zorvik {

namespace {

constexpr int kUnpackTimeoutMs = 120000;

bool Unpack(const QString& tarball, const QString& folder) {
    QProcess tar;
    tar.start("tar", {"-xzf", tarball, "-C", folder, "--no-same-owner", "--no-same-permissions"});
    // waitForFinished is also false when tar cannot be started or exceeds the timeout; the
    // QProcess destructor then kills a tar that still runs, before the caller removes the folder
    // it writes to.
    return tar.waitForFinished(kUnpackTimeoutMs) && tar.exitStatus() == QProcess::NormalExit &&
           tar.exitCode() == 0;
}

}  // namespace

bool HasPinnedTarballSha256(const QString& tarball) {
    QFile file(tarball);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return false;
    }
    const auto& pinned = ruffle_pin::kTarballSha256;
    // toHex gives lowercase digits, so the pinned value must be lowercase as well.
    return hash.result().toHex() ==
           QByteArray(pinned.data(), static_cast<qsizetype>(pinned.size()));
}

bool InstallFlashComponent(const QString& tarball, const QString& componentFolder) {
    if (!HasPinnedTarballSha256(tarball)) {
        return false;
    }
    const QString parent = QFileInfo(componentFolder).absolutePath();
    if (!QDir().mkpath(parent)) {
        return false;
    }
    // Beside the component folder, so that the renames below stay within one file system.
    QTemporaryDir unpacked(parent + "/.ruffle-XXXXXX");
    if (!unpacked.isValid() || !Unpack(tarball, unpacked.path())) {
        return false;
    }
    const QString fresh = unpacked.path() + "/package";
    if (!VerifyRuffleFolder(fresh)) {
        return false;
    }
    // The old folder moves into the temporary one, which goes with everything in it.
    const QString old = unpacked.path() + "/old";
    const bool hadOld = QFileInfo::exists(componentFolder);
    // The rename further down does not replace an existing folder, so the old one has to leave its
    // place first.
    if (hadOld && !QDir().rename(componentFolder, old)) {
        return false;
    }
    if (!QDir().rename(fresh, componentFolder)) {
        // Puts the old component back, so that a failed swap does not leave the user without one.
        if (hadOld) {
            QDir().rename(old, componentFolder);
        }
        return false;
    }
    return true;
}

}  // namespace zorvik
