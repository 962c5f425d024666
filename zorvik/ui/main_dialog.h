// The two windows of the main window, created hidden at start-up: the skin window (template 130,
// a frameless, translucent top-level window that shows the skin) and the main dialog (template
// 129, owned by the skin window), which holds the controls and is the program's post office:
// other threads reach the user interface only by posting messages (messages.h) to it, or by UI
// tasks (common/ui_task.h), which it runs in line with the messages.
//
// Every event of the main dialog goes first to its skin (while the window is shown), then to the
// handler that the user interface installs at start-up; so do the commands and the messages.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <atomic>
#include <memory>
#include <optional>

#include "zorvik/ui/compositing_watch.h"
#include "zorvik/ui/hide_requests.h"
#include "zorvik/ui/messages.h"
#include "zorvik/ui/skin/skin.h"
#include "zorvik/ui/skin_window.h"

namespace zorvik {

class IMainDialogHandler {
public:
    virtual ~IMainDialogHandler() = default;
    // WM_COMMAND: a skin button or a tray menu item; sent, so handled before the sender goes on.
    virtual void OnCommand(int commandId) = 0;
    // A message of messages.h, when its turn comes on the user-interface thread.
    virtual void OnMessage(MainDialogMessage& message) = 0;
    // The dialog's own Qt events (show, hide, close, context menu); true when handled.
    virtual bool HandleDialogEvent(QEvent& event) = 0;
};

class CMainDialog : public QDialog {
    Q_OBJECT
public:
    explicit CMainDialog(CSkinWindow& skinWindow);

    void SetHandler(IMainDialogHandler* handler) { m_handler = handler; }
    CSkinWindow& SkinWindow() { return m_skinWindow; }

    // The skin of the shown window; null while hidden.
    CSkin* Skin() { return m_skin.get(); }
    void SetSkin(std::unique_ptr<CSkin> skin);

    // The skin's buttons and the tray menu's items give their commands here (WM_COMMAND).
    void SendCommand(int commandId);
    // From any thread: queues the message behind those posted before it. When its turn comes on
    // this dialog's thread it goes to the handler; without a handler it is dropped.
    void Post(MainDialogMessage message);

    // Whether the user has dragged the window away from where the program put it.
    bool MovedByUser() const { return m_movedByUser; }

    // The window manager's close (SC_CLOSE): a hide request, then the close.
    void SystemClose();
    CHideRequests& HideRequests() { return m_hideRequests; }

    // Read on reader threads by the camera-event handler; written on this thread.
    void SetAutoPopupShared(bool on) { m_autoPopup.store(on, std::memory_order_relaxed); }
    bool AutoPopupShared() const { return m_autoPopup.load(std::memory_order_relaxed); }
    bool ShownShared() const { return m_shown.load(std::memory_order_relaxed); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Escape does not hide the window behind the program's back.
    void reject() override {}

private:
    void Deliver(MainDialogMessage& message);

    CSkinWindow& m_skinWindow;
    IMainDialogHandler* m_handler = nullptr;
    std::unique_ptr<CSkin> m_skin;
    CHideRequests m_hideRequests;
    std::atomic<bool> m_autoPopup{false};
    std::atomic<bool> m_shown{false};
    std::optional<QPoint> m_dragOffset;  // the pointer's place on the window while dragged
    bool m_movedByUser = false;
};

// Owns both windows; while it exists, PostToMainDialog reaches its dialog.
class CMainWindow {
public:
    CMainWindow();
    ~CMainWindow();
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    CSkinWindow& SkinWindow() { return *m_skinWindow; }
    CMainDialog& Dialog() { return *m_dialog; }

private:
    std::unique_ptr<CSkinWindow> m_skinWindow;
    CMainDialog* m_dialog;  // a child of the skin window
    // Tells the skin window whether its alpha is blended or it must be shaped.
    std::unique_ptr<CCompositingWatch> m_compositing;
};

// Creates both windows from the resource library, hidden, placed at the bottom right of the work
// area of the primary screen (and placed again when the work area changes, as when a panel
// starts after the program, until the user drags the window), and registers the UI task poster.
// Throws CGLE "ERROR CreateMainDialog()  Failed _CreateDialog()" when a template is missing.
std::unique_ptr<CMainWindow> CreateMainDialog();

// Where the main window goes: 5 pixels from the right and bottom edges of the work area (the
// screen less its panels), in desktop coordinates: a work area that does not start at (0, 0), as
// on a second monitor or below a panel at the top, moves the window with it.
QPoint MainWindowPlacement(QRect workArea, QSize windowSize);

// Posts a message to the main dialog from any thread. Without a main dialog the message is
// dropped and false returned; so is a message still queued when the main window is destroyed.
// Callers on other threads stop posting before the main window is destroyed (their threads end
// first at shut-down).
bool PostToMainDialog(MainDialogMessage message);

// The main dialog of the process, or null; for the callbacks of other threads.
CMainDialog* TheMainDialog();

}  // namespace zorvik
