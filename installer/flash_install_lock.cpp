/*
 * Lets one Flash installation run at a time by holding an exclusive lock on an open file. The lock
 * belongs to the open descriptor and not to the file's existence, so a lock file left on disk does
 * not block the next run, and the system drops the lock when the process dies.
 */
#include "installer/flash_install_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/exceptions.h"

namespace zorvik {

namespace {
constexpr uint32_t kErrorAlreadyExists = 183;
}

std::string CFlashInstallLock::Path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? runtime : "/tmp";
    return folder + "/flash-installer-{09355995-DBA6-423d-A39A-33446076DBAE}.lock";
}

CFlashInstallLock::CFlashInstallLock() {
    // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor, which would keep
    // the lock held after this object is gone.
    m_fd = ::open(Path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        throw CGLE("ERROR SynchronizeAppFlash()  Failed _CreateMutex()",
                   static_cast<uint32_t>(errno));
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno. The descriptor must be closed here, since
        // the destructor does not run when the constructor throws.
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) {
            throw CGLE("ERROR SynchronizeAppFlash()  Mutex already exists. _CreateMutex()",
                       kErrorAlreadyExists);
        }
        throw CGLE("ERROR SynchronizeAppFlash()  Failed _CreateMutex()",
                   static_cast<uint32_t>(error));
    }
}

CFlashInstallLock::~CFlashInstallLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // releases the lock
    }
}

}  // namespace zorvik
