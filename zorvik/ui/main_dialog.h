// The two windows of the main window, created hidden at start-up: the skin window (template 130,
// a frameless, translucent top-level window that shows the skin) and the main dialog (template
// 129, owned by the skin window), which holds the controls and is the program's post office:
// other threads reach the user interface only by posting messages (messages.h) to it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

class CMainDialog : public QDialog {
    Q_OBJECT
public:
    explicit CMainDialog(QWidget& skinWindow);

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget& m_skinWindow;
};

// Owns both windows; while it exists, PostToMainDialog reaches its dialog.
class CMainWindow {
public:
    CMainWindow();
    ~CMainWindow();
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    QWidget& SkinWindow() { return *m_skinWindow; }
    CMainDialog& Dialog() { return *m_dialog; }

private:
    std::unique_ptr<QWidget> m_skinWindow;
    CMainDialog* m_dialog;  // a child of the skin window
};

// Creates both windows from the resource library, hidden, placed at the bottom right of the work
// area, and registers the UI task poster. Throws CGLE "ERROR CreateMainDialog()  Failed
// _CreateDialog()" when a template is missing.
std::unique_ptr<CMainWindow> CreateMainDialog();

// Where the main window goes: 5 pixels from the right and bottom of a work area of the given
// size, measured from the work area's own origin.
QPoint MainWindowPlacement(QRect workArea, QSize windowSize);

// Posts a message to the main dialog from any thread; takes ownership of the event. Without a
// main dialog the event is deleted and false returned. Callers on other threads stop posting
// before the main window is destroyed (their threads end first at shut-down).
bool PostToMainDialog(QEvent* event);
