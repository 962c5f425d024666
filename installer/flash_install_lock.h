// The single Flash Player installation of a session: an exclusive flock on the file
// $XDG_RUNTIME_DIR/flash-installer-{09355995-DBA6-423d-A39A-33446076DBAE}.lock (the temporary
// folder when there is no runtime folder), held for as long as the object lives.
#pragma once

#include <string>

namespace zorvik {

class CFlashInstallLock {
public:
    // Throws CGLE "ERROR SynchronizeAppFlash()  Mutex already exists. _CreateMutex()" (183) when
    // another installation holds the lock, "ERROR SynchronizeAppFlash()  Failed _CreateMutex()"
    // with errno when the file cannot be opened or locked.
    CFlashInstallLock();
    ~CFlashInstallLock();
    CFlashInstallLock(const CFlashInstallLock&) = delete;
    CFlashInstallLock& operator=(const CFlashInstallLock&) = delete;

    static std::string Path();

private:
    int m_fd = -1;
};

}  // namespace zorvik
