/*
 * Keeps a second copy of the program from starting by holding an exclusive flock on one agreed
 * file. SynchronizeApp tries the lock once: it returns the held lock, or gives a notice and
 * throws, or throws the system error. The open descriptor is the lock, so the returned object must
 * live as long as the copy is to count as running, and errno carries the reason from TryAcquire to
 * the exception.
 */
#include "zorvik/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>

#include "common/exceptions.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/display.h"
#include "zorvik/ui/message_box.h"
#include "zorvik/ui/tray_icon.h"
#include "zorvik/ui/ui_errors.h"

namespace zorvik {

namespace {

constexpr char kLockName[] = "velmora-{09355995-DBA6-423d-A39A-33446076DBAE}";
constexpr uint32_t kErrorAlreadyExists = 183;

void ShowAlreadyRunning(QWidget& owner, bool display) {
    const unsigned textId = AlreadyRunningTextId(display, CTrayIcon::Available());
    const QString caption = LoadString(kProgramCaption);
    const QString text = LoadString(textId);
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                 QString(text).replace(u'\n', u' ').toLocal8Bit().constData());
    // Sent out before the box, whose exec() waits for the user.
    std::fflush(stderr);
    if (!display)
        return;
    CMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, &owner);
    box.exec();
}

}  // namespace

CInstanceLock::~CInstanceLock() {
    Release();
}

CInstanceLock::CInstanceLock(CInstanceLock&& other) noexcept : m_fd(other.m_fd) {
    // Only one object may own the descriptor; otherwise the emptied one would close it and drop
    // the lock.
    other.m_fd = -1;
}

CInstanceLock& CInstanceLock::operator=(CInstanceLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

CInstanceLock::Result CInstanceLock::TryAcquire(const QString& path) {
    // flock counts two opens as separate holders even in one process, so a lock still held on the
    // same path would refuse the new one.
    Release();
    if (path.isEmpty()) {
        // No system call has failed here, so errno is set by hand for the caller.
        errno = ENOENT;
        return Result::Failed;
    }
    // O_CLOEXEC keeps the descriptor from programs started later, which could otherwise hold the
    // lock after this one ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may change errno, which the caller reads.
        const int error = errno;
        ::close(fd);
        errno = error;
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void CInstanceLock::Release() {
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the only descriptor drops the lock
        m_fd = -1;
    }
}

QString InstanceLockPath() {
    // The runtime folder of the session ($XDG_RUNTIME_DIR; Qt supplies a private fallback).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(kLockName);
}

unsigned AlreadyRunningTextId(bool display, bool notificationArea) {
    return !display || notificationArea ? kRunningText : kRunningTextWithoutTray;
}

CInstanceLock SynchronizeApp(QWidget& owner) {
    return SynchronizeApp(owner, HasDisplay());
}

CInstanceLock SynchronizeApp(QWidget& owner, bool display) {
    CInstanceLock lock;
    switch (lock.TryAcquire(InstanceLockPath())) {
        case CInstanceLock::Result::Acquired:
            return lock;
        case CInstanceLock::Result::HeldElsewhere:
            ShowAlreadyRunning(owner, display);
            throw CAlreadyRunning(ui_errors::kAlreadyRunning, kErrorAlreadyExists);
        case CInstanceLock::Result::Failed:
            break;
    }
    throw CGLE(ui_errors::kCreateMutexFailed, static_cast<uint32_t>(errno));
}

}  // namespace zorvik
