#include "zorvik/ui/main_dialog.h"

#include <QApplication>
#include <QMoveEvent>
#include <QScreen>
#include <atomic>
#include <cerrno>

#include "common/exceptions.h"
#include "common/ui_task.h"
#include "resources/resource_dll.h"
#include "zorvik/ui/messages.h"

static_assert(UM_RUN_ON_UI == UserMessage(kUiTaskMessage - kWmUser));

namespace {

constexpr unsigned kMainDialogTemplate = 129;
constexpr unsigned kSkinWindowTemplate = 130;

// The main dialog of the process, for threads that post to it.
std::atomic<CMainDialog*> g_mainDialog{nullptr};

void PostUiTask(CUiTask* task) {
    PostToMainDialog(new CUserMessage(UM_RUN_ON_UI, reinterpret_cast<std::uintptr_t>(task)));
}

[[noreturn]] void ThrowCreateFailed() {
    throw CGLE("ERROR CreateMainDialog()  Failed _CreateDialog()", ENOENT);
}

}  // namespace

CMainDialog::CMainDialog(QWidget& skinWindow)
    : QDialog(&skinWindow, Qt::Dialog | Qt::FramelessWindowHint), m_skinWindow(skinWindow) {}

bool CMainDialog::event(QEvent* event) {
    if (event->type() == UM_RUN_ON_UI) {
        ExecuteUiTask(reinterpret_cast<CUiTask*>(static_cast<CUserMessage*>(event)->WParam()));
        return true;
    }
    return QDialog::event(event);
}

void CMainDialog::moveEvent(QMoveEvent* event) {
    // The skin window lies exactly under the dialog.
    m_skinWindow.move(event->pos());
    QDialog::moveEvent(event);
}

CMainWindow::CMainWindow()
    : m_skinWindow(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint)),
      m_dialog(new CMainDialog(*m_skinWindow)) {
    m_skinWindow->setAttribute(Qt::WA_TranslucentBackground);
    g_mainDialog.store(m_dialog);
}

CMainWindow::~CMainWindow() {
    SetUiTaskPoster(nullptr);
    g_mainDialog.store(nullptr);
}

QPoint MainWindowPlacement(QRect workArea, QSize windowSize) {
    return {workArea.width() - windowSize.width() - 5, workArea.height() - windowSize.height() - 5};
}

std::unique_ptr<CMainWindow> CreateMainDialog() {
    auto window = std::make_unique<CMainWindow>();
    if (!LoadDialogTemplate(kSkinWindowTemplate, window->SkinWindow()) ||
        !LoadDialogTemplate(kMainDialogTemplate, window->Dialog()))
        ThrowCreateFailed();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    const QPoint position = MainWindowPlacement(workArea, window->Dialog().frameGeometry().size());
    window->Dialog().move(position);
    window->SkinWindow().move(position);
    SetUiTaskPoster(&PostUiTask);
    return window;
}

bool PostToMainDialog(QEvent* event) {
    CMainDialog* dialog = g_mainDialog.load();
    if (!dialog) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(dialog, event);
    return true;
}
