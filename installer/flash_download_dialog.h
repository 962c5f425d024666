// The Flash Player download dialog (template 4130): progress bar 5000 (0..255) and cancel (2).
// The download's worker reaches it only through the Post functions, which queue the work for the
// user-interface thread; whatever arrives after the dialog has ended is dropped.
#pragma once

#include <QDialog>
#include <QString>

class QProgressBar;

namespace zorvik {

class IInstallerMessages;

class CFlashDownloadDialog : public QDialog {
    Q_OBJECT
public:
    // `messages` shows the failure message; `componentFolder` receives the component.
    CFlashDownloadDialog(IInstallerMessages& messages, QString componentFolder);

    QProgressBar* ProgressBar() const { return m_progress; }
    // True once a downloaded component was installed.
    bool Installed() const { return m_installed; }

    // --- any thread ---
    // The progress bar's position: the low eight bits of `value`.
    void PostProgress(unsigned value);
    // The download has finished: check the file, install it, end the dialog.
    void PostDone(const QString& file);
    // The download failed: the failure message, then the dialog ends.
    void PostFailed();

    void done(int result) override;

private:
    void OnDone(const QString& file);
    void OnFailed();

    IInstallerMessages& m_messages;
    QString m_componentFolder;
    QProgressBar* m_progress = nullptr;
    bool m_ended = false;
    bool m_installed = false;
};

}  // namespace zorvik
