// The hidden main window, the UI task route through it, and the single-instance check, with real
// widgets.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "common/exceptions.h"
#include "common/ui_task.h"
#include "resources/resource_dll.h"
#include "tests/support/test_application.h"
#include "zorvik/single_instance.h"
#include "zorvik/ui/dialog_units.h"
#include "zorvik/ui/main_dialog.h"

namespace zorvik {

namespace {

// The staged resource library and a session runtime folder of the test's own.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The instance lock lives in the runtime folder, so a folder of its own keeps the test
        // apart from a copy running in the user's session.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        // Set before the library is loaded, because this registry names the application folder it
        // is loaded from.
        qputenv("ZORVIK_MACHINE_REGISTRY", qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini");
        LoadResourceDLL();
    }
    void TearDown() override {
        FreeResourceDLL();
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

private:
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
};

TEST(MainWindowPlacement, FiveDotsFromTheBottomRightCornerOfTheWorkArea) {
    struct Case {
        const char* what;
        QRect workArea;
        QSize window;
        QPoint expected;
    };
    // Each expected corner is the work area's origin plus its size, less the window's size and 5.
    // With the panel at the left, x = 48 + 1872 - 300 - 5 = 1615 and y = 0 + 1080 - 325 - 5 = 750.
    // The origin has to be counted in: the last case gives x = -1280 + 1280 - 300 - 5 = -305.
    const Case cases[] = {
        {"a whole screen at the origin", QRect(0, 0, 800, 600), QSize(300, 325), QPoint(495, 270)},
        {"a panel at the top", QRect(0, 30, 1920, 1050), QSize(200, 100), QPoint(1715, 975)},
        {"a panel at the left", QRect(48, 0, 1872, 1080), QSize(300, 325), QPoint(1615, 750)},
        {"a primary screen right of another", QRect(1920, 0, 1280, 1024), QSize(300, 325),
         QPoint(2895, 694)},
        {"a primary screen left of the origin", QRect(-1280, 200, 1280, 800), QSize(300, 325),
         QPoint(-305, 670)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindowPlacement(c.workArea, c.window), c.expected) << c.what;
}

TEST_F(MainWindowTest, BothWindowsAreCreatedHiddenAtTheBottomRight) {
    const std::unique_ptr<CMainWindow> window = CreateMainDialog();
    QWidget& skin = window->SkinWindow();
    CMainDialog& dialog = window->Dialog();

    EXPECT_FALSE(skin.isVisible());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(skin.isWindow());
    EXPECT_TRUE(skin.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(skin.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.parentWidget(), &skin);  // owned by the skin window
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));

    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    // Computed from the dialog's actual size, which depends on the font and so differs between
    // machines.
    const QPoint expected = MainWindowPlacement(workArea, dialog.size());
    EXPECT_EQ(dialog.pos(), expected);
    EXPECT_EQ(skin.pos(), expected);
    // The template's 300 x 325 reference pixels, scaled with the dialog font's dialog units.
    EXPECT_EQ(dialog.size(), ScaledSize(QSize(300, 325), SkinScaleFor(BaseUnitsOf(dialog.font()))));
}

TEST_F(MainWindowTest, WorkerTasksRunOnTheUserInterfaceThroughTheMainDialog) {
    struct ThreadTask : CUiTask {
        void Execute() override { ranOn = QThread::currentThread(); }
        // Stays null unless Execute runs, which the last check of this test relies on. Atomic
        // because a wrong route would write it from the worker.
        std::atomic<QThread*> ranOn{nullptr};
    };
    // Calls RunOnUiThread from a second thread while this one runs an event loop. Joining the
    // worker straight away would block the very thread that is to execute the task, and neither
    // would get on.
    const auto runFromWorker = [](ThreadTask& task) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            RunOnUiThread(task);
            done = true;
        });
        QEventLoop loop;
        QTimer poll;
        // The worker cannot quit this loop directly, so a timer on this thread looks at `done`
        // every 5 ms. The flag is set after RunOnUiThread has returned, so the join below hardly
        // waits.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        worker.join();
    };

    {
        // The inner scope destroys the window before the second half, which needs a process
        // without one.
        const std::unique_ptr<CMainWindow> window = CreateMainDialog();
        ThreadTask task;
        runFromWorker(task);
        EXPECT_EQ(task.ranOn.load(), QThread::currentThread());
    }
    // Without a main window nobody runs tasks: the worker is not kept waiting.
    ThreadTask late;
    // Coming back from this call is half of the check: had RunOnUiThread waited for a window, the
    // loop would never quit. The null pointer then shows that the task was dropped and not run on
    // the worker.
    runFromWorker(late);
    EXPECT_EQ(late.ranOn.load(), nullptr);
}

TEST(AlreadyRunningText, PointsToTheTrayIconOnlyWhereThereMayBeOne) {
    struct Case {
        bool display, notificationArea;
        unsigned textId;
    };
    // Text 9501 is expected just for a display without a notification area; with no display at all
    // it is 135 again.
    for (const Case& c : {Case{true, true, 135}, Case{true, false, 9501}, Case{false, false, 135}})
        EXPECT_EQ(AlreadyRunningTextId(c.display, c.notificationArea), c.textId)
            << c.display << c.notificationArea;
}

TEST_F(MainWindowTest, SecondCopyShowsTheRunningMessageOwnedByTheMainDialogWhereThereIsADisplay) {
    // Held until the test ends, it plays the first copy. The lock also shuts out a second holder
    // within the same process, so no other program is needed.
    CInstanceLock running;
    ASSERT_EQ(running.TryAcquire(InstanceLockPath()), CInstanceLock::Result::Acquired);
    const std::unique_ptr<CMainWindow> window = CreateMainDialog();

    int boxesSeen = 0;
    QTimer watcher;
    // SynchronizeApp does not return while its message box is open. The timer fires inside the
    // box's own event loop, checks the box and presses OK; without it the test would hang.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is up, or after it has closed, find no modal widget.
        if (!box)
            return;
        ++boxesSeen;
        EXPECT_EQ(box->windowTitle(), LoadString(134));
        // The offscreen platform has no notification area.
        EXPECT_EQ(box->text(), LoadString(9501));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->parentWidget(), &window->Dialog());
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start(10);

    for (const bool display : {true, false}) {
        // Reset for each pass: one box is expected with a display and none without, while the
        // exception must come both times.
        boxesSeen = 0;
        try {
            SynchronizeApp(window->Dialog(), display);
            ADD_FAILURE() << "a second copy went on";
        } catch (const CAlreadyRunning& e) {
            EXPECT_STREQ(e.what(), "ERROR SynchronizeApp()  Mutex already exists. _CreateMutex()");
            EXPECT_EQ(e.ErrorCode(), 183u);
        }
        EXPECT_EQ(boxesSeen, display ? 1 : 0) << display;
    }
}

TEST_F(MainWindowTest, FirstCopyHoldsTheLockUntilItEnds) {
    const std::unique_ptr<CMainWindow> window = CreateMainDialog();
    {
        // The lock belongs to the returned object, so the end of this block releases it.
        CInstanceLock first = SynchronizeApp(window->Dialog());
        EXPECT_TRUE(first.Held());
        CInstanceLock second;
        // A separate lock object on the same path is refused while `first` lives.
        EXPECT_EQ(second.TryAcquire(InstanceLockPath()), CInstanceLock::Result::HeldElsewhere);
    }
    // The same path can be acquired again once `first` is gone, so an ended copy does not block
    // the next start.
    CInstanceLock next;
    EXPECT_EQ(next.TryAcquire(InstanceLockPath()), CInstanceLock::Result::Acquired);
}

}  // namespace

}  // namespace zorvik
