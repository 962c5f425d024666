// The session's requests to the program: saving the session commits the settings and the
// program goes on; the end of the session leaves the event loop without asking windows to close.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include "tests/support/test_application.h"
#include "zorvik/termination_request.h"

namespace zorvik {

namespace {

// A window that only hides when asked to close, as the main dialog does.
class CHidingWindow : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        event->ignore();
        hide();
    }
};

// Runs `action` in an event loop; the loop's result, 7 when nothing ended it within a while (a
// timer: a posted exit would be handled in the same round as the action's events and override
// their result).
int RunLoop(const std::function<void()>& action) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, action);
    QTimer::singleShot(500, &loop, [&] { loop.exit(7); });
    return loop.exec();
}

TEST(TerminationRequest, ASessionSaveCommitsTheDataAndTheSessionsEndLeavesTheLoop) {
    QApplication& app = TestApplication();
    CTerminationRequest termination;
    int commits = 0;
    termination.SetCommitData([&] { ++commits; });
    CHidingWindow window;
    window.show();

    // The session manager saves the session (a checkpoint, or the first step of a logout that
    // may still be cancelled): the settings are written, the program goes on.
    auto* manager = app.findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(RunLoop([&] { emit app.commitDataRequest(*manager); }), 7);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(termination.Requested());
    EXPECT_TRUE(window.isVisible());

    // The session ends (the session manager's "die" is a Quit event): the loop ends at once and
    // the windows are left to the shut-down, not asked to close (the main dialog would only hide).
    EXPECT_EQ(RunLoop([&] { QCoreApplication::postEvent(&app, new QEvent(QEvent::Quit)); }), 0);
    EXPECT_TRUE(termination.Requested());
    EXPECT_EQ(window.closeRequests, 0);
    EXPECT_EQ(commits, 1);
}

}  // namespace

}  // namespace zorvik
