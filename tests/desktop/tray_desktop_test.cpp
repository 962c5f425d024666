// The tray icon and the program's message boxes on a real X server with a real notification area
// (trayer) under openbox: the window comes when the notification area goes, the tray menu's
// questions open by the icon and cannot be resized or maximised, and the boxes that tell the
// user why a copy or a run ends are shown where there is a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "common/exceptions.h"
#include "common/settings.h"
#include "resources/resource_dll.h"
#include "tests/desktop/x_desktop.h"
#include "zorvik/failure_notice.h"
#include "zorvik/single_instance.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/user_interface.h"
#include "zorvik/ui/window_frame.h"

namespace zorvik {

namespace {

// What a modal message box showed before it was answered.
struct SeenBox {
    QString caption, text;
    QRect frame;             // on the server, with the window manager's frame
    bool fixedSize = false;  // its size hints and the window manager both keep it as it is
    bool seen = false;
};

// Answers the next modal message box with `button` once the window manager has framed it and
// the box has stopped moving (or, so that a test never hangs, after a few seconds).
void AnswerBox(CXDesktop& desktop, SeenBox& seen, QMessageBox::StandardButton button) {
    struct Watch {
        QElapsedTimer sinceShown;
        QElapsedTimer sinceMoved;  // since the frame was last seen elsewhere or of another size
        QRect frame;
    };
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(
        poll, &QTimer::timeout, [poll, watch = std::make_shared<Watch>(), &desktop, &seen, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!watch->sinceShown.isValid())
                watch->sinceShown.start();
            // On the server a frame surrounds the box (while the window manager builds it, it is
            // 1 x 1); the box places itself again with it, and the window manager takes a moment
            // to move it.
            const QRect frame = ServerFrame(*box).value_or(QRect());
            const QRect client = ServerGeometry(*box);
            const bool framed = frame.size() != client.size() && frame.contains(client);
            if (!framed || frame != watch->frame) {
                watch->frame = frame;
                watch->sinceMoved.start();
            }
            const bool settled = framed && watch->sinceMoved.elapsed() >= 500;
            if (!settled && watch->sinceShown.elapsed() < 5000)
                return;
            poll->stop();
            poll->deleteLater();
            seen.seen = true;
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.frame = frame;
            seen.fixedSize = box->minimumSize() == box->maximumSize() &&
                             !desktop.WindowManagerAllows(*box, "_NET_WM_ACTION_RESIZE") &&
                             !desktop.WindowManagerAllows(*box, "_NET_WM_ACTION_MAXIMIZE_VERT");
            box->button(button)->click();
        });
    poll->start();
}

class TrayDesktopTest : public testing::Test {
protected:
    void SetUp() override {
        m_desktop = &CXDesktop::Get();
        ASSERT_TRUE(m_home.isValid());
        BeginUserSession(m_home);
        ASSERT_TRUE(m_desktop->StartWindowManager());
    }
    void TearDown() override {
        if (m_ui)
            m_ui->CleanUp();
        m_ui.reset();
        m_window.reset();
        m_desktop->StopTray();
        m_desktop->StopWindowManager();
        FreeResourceDLL();
    }
    // The user interface as the program makes it: the notification area is the real one.
    void Start() {
        m_window = CreateMainDialog();
        m_ui = std::make_unique<CUserInterface>(*m_window);
        m_ui->Initialise();
    }
    void Command(int id) { m_window->Dialog().SendCommand(id); }

    CXDesktop* m_desktop = nullptr;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;

private:
    QTemporaryDir m_home;
};

TEST_F(TrayDesktopTest, WhenTheNotificationAreaGoesTheWindowComes) {
    ASSERT_TRUE(m_desktop->StartTray());
    Start();
    ASSERT_TRUE(CXDesktop::WaitFor([&] { return !m_ui->Tray()->IconGeometry().isEmpty(); }));
    EXPECT_FALSE(m_window->Dialog().isVisible());

    m_desktop->StopTray();  // the panel ends
    EXPECT_TRUE(CXDesktop::WaitFor([&] { return m_window->Dialog().isVisible(); }));
    // Closing now minimises: the window stays the way to the program.
    Command(1029);
    EXPECT_TRUE(CXDesktop::WaitFor([&] { return m_window->Dialog().isMinimized(); }));

    // The panel comes back, and with it the icon.
    ASSERT_TRUE(m_desktop->StartTray());
    EXPECT_TRUE(CXDesktop::WaitFor([&] { return !m_ui->Tray()->IconGeometry().isEmpty(); }));
}

TEST_F(TrayDesktopTest, TheTrayMenusQuestionsOpenByTheIconAndKeepTheirSize) {
    ASSERT_TRUE(m_desktop->StartTray());
    Start();
    // The icon is in the panel once the notification area has taken it in (the program looks for
    // the area every 2 s, and a loaded machine starts the panel slowly).
    ASSERT_TRUE(
        CXDesktop::WaitFor([&] { return m_ui->Tray()->IconGeometry().left() > 1000; }, 30000));
    const QRect icon = m_ui->Tray()->IconGeometry();
    for (int command : {32786, 32792}) {
        SCOPED_TRACE(command);
        if (command == 32792)
            Command(32792);  // switched on first: only switching off asks
        SeenBox seen;
        AnswerBox(*m_desktop, seen, QMessageBox::Cancel);
        Command(command);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.text, LoadString(command == 32786 ? 157 : 156));
        // Below the icon at the top right, its right edge on the icon's, the frame clear of it.
        EXPECT_GT(seen.frame.top(), icon.bottom());
        EXPECT_LT(seen.frame.top() - icon.bottom(), 12);
        EXPECT_EQ(seen.frame.right(), icon.right());
        EXPECT_TRUE(seen.fixedSize);
    }
}

TEST_F(TrayDesktopTest, TheEndOfASecondCopyOrOfAFailedRunIsToldInABox) {
    // A second copy: the text follows the notification area.
    m_window = CreateMainDialog();
    CInstanceLock running;
    ASSERT_EQ(running.TryAcquire(InstanceLockPath()), CInstanceLock::Result::Acquired);
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray);
        if (tray)
            ASSERT_TRUE(m_desktop->StartTray());
        else
            m_desktop->StopTray();
        SeenBox seen;
        AnswerBox(*m_desktop, seen, QMessageBox::Ok);
        EXPECT_THROW(SynchronizeApp(m_window->Dialog()), CAlreadyRunning);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.caption, LoadString(134));
        EXPECT_EQ(seen.text, LoadString(tray ? 135 : 9501));
        EXPECT_TRUE(seen.fixedSize);
    }

    // A failure that ends the run.
    const CFailureNotice notice(CBadParam("ERROR ReadFileToStringW() Can not open File."));
    SeenBox seen;
    AnswerBox(*m_desktop, seen, QMessageBox::Ok);
    notice.Tell();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.caption, LoadString(134));
    EXPECT_EQ(seen.text, LoadString(9500) + "\n\nERROR ReadFileToStringW() Can not open File.");
}

}  // namespace

}  // namespace zorvik
