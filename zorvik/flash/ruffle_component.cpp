/*
 * Finds a folder whose files match the pinned hashes, trying the user's before the system-wide
 * one. Every check goes through one process-wide cache, which hashes a file on first sight and
 * afterwards compares only its size and time. The cache has its own mutex and can be shared
 * between threads.
 */
#include "zorvik/flash/ruffle_component.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>

#include "common/app_paths.h"
#include "common/user_folders.h"
#include "flash/ruffle_pin.h"

namespace zorvik {

namespace {

// What a verified file looked like: a change of size or time means reading it again.
struct FileStamp {
    // -1 marks a path that is not a regular file; an empty file has size 0 and is still hashed.
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? FileStamp{info.size(), info.lastModified()} : FileStamp{};
}

bool HasSha256(const QString& path, std::string_view sha256) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return false;
    }
    // toHex() gives lower-case digits, so the pinned hash must be lower-case hex too.
    // fromRawData() wraps it without a copy, just for this comparison.
    return hash.result().toHex() ==
           QByteArray::fromRawData(sha256.data(), static_cast<qsizetype>(sha256.size()));
}

// The files verified so far, by path. Shared by every host of the process.
class CVerifiedFiles {
public:
    bool Verify(const QString& path, std::string_view sha256) {
        const FileStamp stamp = StampOf(path);
        if (stamp.size < 0) {
            return false;
        }
        {
            std::lock_guard lock(m_mutex);
            // The path alone is the key, so one path must always be asked about with the same
            // hash.
            const auto found = m_stamps.find(path);
            if (found != m_stamps.end() && found->second == stamp) {
                return true;
            }
        }
        // Hashing runs outside the lock, so a large file does not hold up other callers; two
        // threads may hash the same file and store equal stamps. Taking the stamp again afterwards
        // rejects a file that changed while it was read.
        if (!HasSha256(path, sha256) || StampOf(path) != stamp) {
            return false;
        }
        std::lock_guard lock(m_mutex);
        m_stamps[path] = stamp;
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<QString, FileStamp> m_stamps;
};

CVerifiedFiles& VerifiedFiles() {
    static CVerifiedFiles files;
    return files;
}

}  // namespace

QString UserRuffleFolder() {
    return QString::fromStdU16String(GetUserDataFolder()) + "/flash_player/ruffle";
}

std::optional<QString> SystemRuffleFolder() {
    const auto folder = CalcApplicationPath(u"flash_player/ruffle");
    if (!folder) {
        return std::nullopt;
    }
    return QString::fromStdU16String(*folder);
}

bool VerifyRuffleFolder(const QString& folder) {
    for (const auto& file : ruffle_pin::kFiles) {
        const QString path = folder + "/" + QString::fromLatin1(file.name.data(), file.name.size());
        // The first file that fails ends the check; files verified before it stay in the cache.
        if (!VerifiedFiles().Verify(path, file.sha256)) {
            return false;
        }
    }
    return true;
}

std::optional<QString> FindRuffleComponent() {
    if (const QString user = UserRuffleFolder(); VerifyRuffleFolder(user)) {
        return user;
    }
    if (const auto system = SystemRuffleFolder(); system && VerifyRuffleFolder(*system)) {
        return system;
    }
    return std::nullopt;
}

int32_t RuffleComponentVersion() {
    return FindRuffleComponent() ? kRuffleFlashVersion : 0;
}

}  // namespace zorvik
