#include "zorvik/ui/main_dialog.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <atomic>
#include <cerrno>

#include "common/exceptions.h"
#include "common/ui_task.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/dialog_units.h"
#include "zorvik/ui/ui_errors.h"

namespace zorvik {

namespace {

// The main dialog of the process, for threads that post to it.
std::atomic<CMainDialog*> g_mainDialog{nullptr};

// UM_RUN_ON_UI: the work runs on the main dialog's thread, queued behind the messages posted
// before it.
void PostUiTask(std::function<void()> work) {
    if (CMainDialog* dialog = g_mainDialog.load())
        QMetaObject::invokeMethod(dialog, std::move(work), Qt::QueuedConnection);
}

[[noreturn]] void ThrowCreateFailed() {
    throw CGLE(ui_errors::kCreateMainDialogFailed, ENOENT);
}

// The controls of a template are the dialog's own children, so that the dialog receives every
// mouse event on its body (the skin's buttons are drawn on it).
void AdoptTemplateControls(QWidget& dialog, QWidget* form) {
    if (!form || form == &dialog)
        return;
    const QList<QWidget*> controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QRect geometry = control->geometry();
        const bool hidden = control->isHidden();
        control->setParent(&dialog);
        control->setGeometry(geometry);
        control->setHidden(hidden);
    }
    // The template's style sheet names the dialog, so that only its own controls take the skin
    // look and the menus and message boxes it owns keep the ordinary one.
    dialog.setObjectName(form->objectName());
    dialog.setStyleSheet(form->styleSheet());
    dialog.setFont(form->font());
    delete form;
    delete dialog.layout();
}

}  // namespace

CMainDialog::CMainDialog(CSkinWindow& skinWindow)
    : QDialog(&skinWindow, Qt::Dialog | Qt::FramelessWindowHint), m_skinWindow(skinWindow) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Outside the skin's opaque pixels the dialog stays see-through even where the window system
    // honours the mask for input only.
    setAttribute(Qt::WA_TranslucentBackground);
    // The window pops up by itself and is mostly used without being clicked into first: its
    // buttons explain themselves also while another window has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

void CMainDialog::SetSkin(std::unique_ptr<CSkin> skin) {
    m_skin = std::move(skin);
    if (m_skin)
        m_skin->SetCommandSink([this](int commandId) { SendCommand(commandId); });
}

void CMainDialog::SendCommand(int commandId) {
    if (m_handler)
        m_handler->OnCommand(commandId);
}

void CMainDialog::Post(MainDialogMessage message) {
    // Queued with the message it carries; a message never delivered is destroyed with the queue
    // entry, which releases what it holds.
    auto queued = std::make_shared<MainDialogMessage>(std::move(message));
    QMetaObject::invokeMethod(
        this, [this, queued] { Deliver(*queued); }, Qt::QueuedConnection);
}

void CMainDialog::Deliver(MainDialogMessage& message) {
    if (m_handler)
        m_handler->OnMessage(message);
}

void CMainDialog::SystemClose() {
    m_hideRequests.Request();
    close();
}

bool CMainDialog::event(QEvent* event) {
    if (m_skin && m_skin->HandleMessage(this, event))
        return true;
    switch (event->type()) {
        case QEvent::Show:
            m_shown.store(true, std::memory_order_relaxed);
            break;
        case QEvent::Hide:
            m_shown.store(false, std::memory_order_relaxed);
            m_dragOffset.reset();
            break;
        case QEvent::Close:
            // The window manager's close button or keyboard shortcut is a system close.
            if (event->spontaneous())
                m_hideRequests.Request();
            break;
        default:
            break;
    }
    if (m_handler && m_handler->HandleDialogEvent(*event))
        return true;
    return QDialog::event(event);
}

void CMainDialog::paintEvent(QPaintEvent*) {
    if (!m_skin)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_skin->CreateBackgroundBrush());
    m_skin->DrawButtons(painter);
}

void CMainDialog::moveEvent(QMoveEvent* event) {
    // The skin window lies exactly under the dialog, at every step of a drag too.
    m_skinWindow.move(event->pos());
    QDialog::moveEvent(event);
}

void CMainDialog::mousePressEvent(QMouseEvent* event) {
    // A press on the body (not on a skin button) drags the window. The window moves itself
    // rather than leave the drag to the window manager: the manager would move the dialog alone
    // and report the place only at the end, leaving the skin window behind, and a press released
    // before the manager starts the move would leave it following the pointer with no button
    // held.
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void CMainDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragOffset) {
        if (event->buttons() & Qt::LeftButton) {
            const QPoint to = event->globalPosition().toPoint() - *m_dragOffset;
            m_movedByUser = m_movedByUser || to != pos();
            move(to);
        } else
            m_dragOffset.reset();  // the release went elsewhere (a grab): the drag is over
    }
    QDialog::mouseMoveEvent(event);
}

void CMainDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragOffset.reset();
    QDialog::mouseReleaseEvent(event);
}

CMainWindow::CMainWindow()
    : m_skinWindow(std::make_unique<CSkinWindow>()),
      m_dialog(new CMainDialog(*m_skinWindow)),
      m_compositing(std::make_unique<CCompositingWatch>()) {
    m_skinWindow->SetMainDialog(m_dialog, [dialog = m_dialog] { dialog->SystemClose(); });
    m_skinWindow->SetComposited(m_compositing->Active());
    QObject::connect(m_compositing.get(), &CCompositingWatch::Changed, m_skinWindow.get(),
                     &CSkinWindow::SetComposited);
    g_mainDialog.store(m_dialog);
}

CMainWindow::~CMainWindow() {
    SetUiTaskPoster(nullptr);
    g_mainDialog.store(nullptr);
}

QPoint MainWindowPlacement(QRect workArea, QSize windowSize) {
    return {workArea.x() + workArea.width() - windowSize.width() - 5,
            workArea.y() + workArea.height() - windowSize.height() - 5};
}

std::unique_ptr<CMainWindow> CreateMainDialog() {
    auto window = std::make_unique<CMainWindow>();
    if (!LoadDialogTemplate(kSkinWindowTemplate, window->SkinWindow()))
        ThrowCreateFailed();
    QWidget* form = LoadDialogTemplate(kMainDialogTemplate, window->Dialog());
    if (!form)
        ThrowCreateFailed();
    AdoptTemplateControls(window->Dialog(), form);
    // The program's dialogs carry its icon (158, at 16 and 32 pixels).
    QApplication::setWindowIcon(LoadIcon(kMainWindowIcon));
    // The template's size is in reference pixels, which scale with the dialog's font as dialog
    // units do; the window is placed with the size it will have.
    const QSize size =
        ScaledSize(window->Dialog().size(), SkinScaleFor(BaseUnitsOf(window->Dialog().font())));
    window->Dialog().resize(size);
    window->SkinWindow().resize(size);
    // The primary screen, where the desktop keeps its notification area.
    QScreen* screen = QGuiApplication::primaryScreen();
    CMainDialog* dialog = &window->Dialog();
    const auto place = [dialog](const QRect& workArea) {
        const QPoint position = MainWindowPlacement(workArea, dialog->frameGeometry().size());
        dialog->move(position);
        dialog->SkinWindow().move(position);
    };
    place(screen ? screen->availableGeometry() : QRect());
    // A panel that starts later (the program starts with the session) or goes away moves the
    // corner; a window the user has put somewhere stays there.
    if (screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, dialog,
                         [place, dialog](const QRect& workArea) {
                             if (!dialog->MovedByUser())
                                 place(workArea);
                         });
    }
    SetUiTaskPoster(&PostUiTask);
    return window;
}

bool PostToMainDialog(MainDialogMessage message) {
    CMainDialog* dialog = g_mainDialog.load();
    if (!dialog)
        return false;
    dialog->Post(std::move(message));
    return true;
}

CMainDialog* TheMainDialog() {
    return g_mainDialog.load();
}

}  // namespace zorvik
