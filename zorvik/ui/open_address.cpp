/*
 * Starts the browser command for an address and reports a failure in a message box without
 * blocking the event loop. An empty address or a failed start is told at once. Otherwise a
 * self-deleting watcher takes the process over when it has a descriptor to watch, and tells a
 * non-zero exit code later. The help page takes the same path after a check that it is present.
 */
#include "zorvik/ui/open_address.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <memory>
#include <optional>

#include "common/browser.h"
#include "common/launch.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/message_box.h"

namespace zorvik {

namespace {

void TellNotOpened(QWidget* owner, const QString& address) {
    // The owner may have been destroyed while the process ran; the watcher's QPointer is then null
    // and the main dialog takes its place.
    QWidget* parent = owner ? owner : TheMainDialog();
    CMessageBox box(QMessageBox::Warning, LoadString(kProgramCaption),
                    LoadString(kNotOpened) + QStringLiteral("\n\n") + address, QMessageBox::Ok,
                    parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// Waits for xdg-open's end beside the event loop; tells a failure, then goes.
class CBrowserWatch : public QObject {
public:
    CBrowserWatch(CWatchedProcess process, QWidget* owner, QString address)
        : QObject(QCoreApplication::instance()),
          m_process(std::move(process)),
          m_owner(owner),
          m_address(std::move(address)),
          m_notifier(m_process.Fd(), QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &CBrowserWatch::OnEnded);
    }

private:
    void OnEnded() {
        const std::optional<int> code = m_process.ExitCode();
        // Without an exit code the notifier stays enabled, so a later activation asks again.
        if (!code)
            return;
        // The box runs a nested event loop, in which a descriptor that is still readable would
        // call this again.
        m_notifier.setEnabled(false);
        // Deletion waits for the outer event loop, so the address stays valid while the box is
        // open.
        deleteLater();
        if (*code != 0)
            TellNotOpened(m_owner, m_address);
    }

    // Declared before the notifier, which is built from its descriptor and is destroyed first.
    CWatchedProcess m_process;
    QPointer<QWidget> m_owner;
    QString m_address;
    QSocketNotifier m_notifier;
};

}  // namespace

void OpenAddress(QWidget* owner, const QString& address) {
    std::optional<CWatchedProcess> process =
        address.isEmpty() ? std::nullopt
                          : CWatchedProcess::Start(BrowserCommand(address.toStdU16String()));
    if (!process) {
        TellNotOpened(owner, address);
        return;
    }
    // Where the end cannot be watched, only a failure to start is known.
    if (process->Fd() >= 0)
        new CBrowserWatch(std::move(*process), owner, address);
}

void OpenAddress(QWidget* owner, std::u16string_view address) {
    OpenAddress(owner, QString::fromStdU16String(std::u16string(address)));
}

void OpenHelpPage(QWidget* owner) {
    const std::optional<std::u16string> page = HelpPagePath();
    const QString address = page ? QString::fromStdU16String(*page) : QString();
    if (!page || !IsHelpPagePresent(*page)) {
        TellNotOpened(owner, address);
        return;
    }
    OpenAddress(owner, address);
}

}  // namespace zorvik
