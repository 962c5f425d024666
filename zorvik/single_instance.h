// One copy of the program per user session: the lock file
// $XDG_RUNTIME_DIR/velmora-{09355995-DBA6-423d-A39A-33446076DBAE}, held with flock for the life
// of the process (the kernel drops the lock when the process ends, however it ends).
#pragma once

#include <QString>

#include "common/exceptions.h"

class QWidget;

namespace zorvik {

// The failure that ends a second copy: it has told the user already.
class CAlreadyRunning : public CGLE {
public:
    using CGLE::CGLE;
};

class CInstanceLock {
public:
    enum class Result { Acquired, HeldElsewhere, Failed };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(CInstanceLock&& other) noexcept;
    CInstanceLock& operator=(CInstanceLock&& other) noexcept;

    // Tries to take the lock without waiting; errno tells why it failed.
    Result TryAcquire(const QString& path);
    bool Held() const { return m_fd >= 0; }
    void Release();

private:
    int m_fd = -1;
};

QString InstanceLockPath();

// Takes the instance lock. When another copy holds it, tells so (caption 134; text 135, or 9501
// where the desktop has no notification area to look in) on standard error and, where there is
// a display, in a message box owned by `owner`; then throws CAlreadyRunning "ERROR
// SynchronizeApp()  Mutex already exists. _CreateMutex()" with 183. Without a display nobody
// could answer a box, so the copy ends at once. When the lock file cannot be used, throws CGLE
// "ERROR SynchronizeApp()  Failed _CreateMutex()" with errno. The running copy is not contacted.
// `display` tells whether there is one (the tests choose).
CInstanceLock SynchronizeApp(QWidget& owner, bool display);
CInstanceLock SynchronizeApp(QWidget& owner);

// The "already running" text: 135 points to the tray icon, 9501 to the window where the desktop
// has no notification area; without a display there is no telling, and the user of such a
// session most likely looks for the copy on their desktop, with its tray icon.
unsigned AlreadyRunningTextId(bool display, bool notificationArea);

}  // namespace zorvik
