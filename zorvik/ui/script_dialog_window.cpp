#include "zorvik/ui/script_dialog_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "zorvik/ui/display.h"

namespace zorvik {

namespace {

// One coordinate: 0 (unknown) or past the last place that keeps the window inside becomes that
// last place; one before the work area its first.
int PlaceCoordinate(int remembered, int first, int last) {
    const int place = remembered == 0 || remembered > last ? last : remembered;
    return std::max(place, first);
}

// The owner's windows from the bottom up: the windows it belongs to, then its own.
void RaiseOwner(QWidget& owner) {
    QWidget* window = owner.window();
    if (!window->isVisible())
        return;
    if (QWidget* below = window->parentWidget())
        RaiseWindow(*below->window());
    RaiseWindow(*window);
}

}  // namespace

QPoint ScriptDialogPlacement(QRect workArea, QSize windowSize, QPoint remembered) {
    const int lastLeft = workArea.x() + workArea.width() - windowSize.width();
    const int lastTop = workArea.y() + workArea.height() - windowSize.height();
    return {PlaceCoordinate(remembered.x(), workArea.x(), lastLeft),
            PlaceCoordinate(remembered.y(), workArea.y(), lastTop)};
}

CScriptDialogWindow::CScriptDialogWindow(CRefPtr<CScriptDialog> dialog, QWidget& owner)
    : QDialog(nullptr), m_dialog(std::move(dialog)), m_owner(owner) {
    setModal(false);
    // A title and a close box, as a small dialog has; no minimising or maximising.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Destroyed with the main window (its windows go before the program's end).
    connect(&owner, &QObject::destroyed, this, [this] { delete this; });
}

CScriptDialogWindow::~CScriptDialogWindow() {
    m_dialog->WindowGone();
}

void CScriptDialogWindow::Open() {
    QWidget* ownerWindow = m_owner.window();
    if (ownerWindow->isVisible() && ownerWindow->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    const QPoint remembered = m_dialog->Position();
    Place(remembered);
    m_placed = true;
    if (m_dialog->WindowMade()) {
        End();  // the script closed the dialog while the window was being made
        return;
    }
    const QSize frameBeforeShow = frameGeometry().size();
    show();
    if (frameGeometry().size() != frameBeforeShow)
        Place(remembered);  // the window's frame is known once it is shown
    RaiseWindow(*this);
    activateWindow();
}

void CScriptDialogWindow::CloseForScript() {
    if (isVisible())
        close();
    else
        End();  // hidden by the user: no close event comes
}

void CScriptDialogWindow::Place(QPoint remembered) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    move(ScriptDialogPlacement(workArea, frameGeometry().size(), remembered));
    m_dialog->SetPosition(pos());
}

void CScriptDialogWindow::End() {
    m_closed = true;
    m_dialog->WindowGone();
    hide();
    deleteLater();
}

CScriptDialogWindow* CScriptDialogWindow::Find(const CRefObject* dialog) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<CScriptDialogWindow*>(widget);
        if (window && !window->m_closed && window->m_dialog.Get() == dialog)
            return window;
    }
    return nullptr;
}

bool CScriptDialogWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The main window comes up with its dialog, without taking the focus from it.
        RaiseOwner(m_owner);
        RaiseWindow(*this);
    }
    return QDialog::event(event);
}

void CScriptDialogWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_placed)
        m_dialog->SetPosition(pos());
}

void CScriptDialogWindow::closeEvent(QCloseEvent* event) {
    // The window leaves for good; its object keeps its state.
    End();
    event->accept();
}

}  // namespace zorvik
