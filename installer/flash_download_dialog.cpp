/*
 * Shows the progress of a download and, once it finishes, installs the file on the user-interface
 * thread. The Post functions queue their work in Qt's event loop, so m_ended and m_installed are
 * changed on that one thread and need no lock. Cancel, success and failure all end in done, whose
 * flag makes a late OnDone or OnFailed return without installing anything or showing a message.
 */
#include "installer/flash_download_dialog.h"

#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include "installer/flash_component_install.h"
#include "installer/installer_messages.h"
#include "resources/dialog_template.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"

namespace zorvik {

CFlashDownloadDialog::CFlashDownloadDialog(IInstallerMessages& messages, QString componentFolder)
    : m_messages(messages), m_componentFolder(std::move(componentFolder)) {
    LoadDialogTemplate(kFlashDownloadDialog, *this);
    setWindowIcon(LoadIcon(kProgramIcon));
    m_progress = FindControl<QProgressBar>(*this, kIdFlashProgress);
    if (m_progress) {
        m_progress->setRange(0, 255);
        m_progress->setValue(0);
    }
    if (auto* cancel = FindControl<QPushButton>(*this, kIdCancel)) {
        connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });
    }
}

void CFlashDownloadDialog::PostProgress(unsigned value) {
    if (m_progress) {
        // Keeps the position inside the bar's range: 255 stays 255, while 256 would wrap to 0.
        const int position = static_cast<int>(value & 0xFF);
        QMetaObject::invokeMethod(
            m_progress, [bar = m_progress, position] { bar->setValue(position); },
            Qt::QueuedConnection);
    }
}

void CFlashDownloadDialog::PostDone(const QString& file) {
    // The lambda holds its own copy of the file name, so the queued call does not depend on the
    // caller's string.
    QMetaObject::invokeMethod(
        this, [this, file] { OnDone(file); }, Qt::QueuedConnection);
}

void CFlashDownloadDialog::PostFailed() {
    QMetaObject::invokeMethod(
        this, [this] { OnFailed(); }, Qt::QueuedConnection);
}

void CFlashDownloadDialog::done(int result) {
    // QDialog sends Escape and the window's close button through done too, so the flag is set for
    // those endings as well.
    m_ended = true;
    QDialog::done(result);
}

void CFlashDownloadDialog::OnDone(const QString& file) {
    if (m_ended) {
        return;
    }
    // In place of opening the package: only a file with the pinned SHA-256 is unpacked.
    m_installed = InstallFlashComponent(file, m_componentFolder);
    if (!m_installed) {
        m_messages.Show(kFlashFailureText, InstallerBox::Error);
    }
    // The result is 0 after success and failure alike; the caller learns the outcome from
    // Installed().
    done(0);
}

void CFlashDownloadDialog::OnFailed() {
    if (m_ended) {
        return;
    }
    m_messages.Show(kFlashFailureText, InstallerBox::Error);
    done(0);
}

}  // namespace zorvik
