// The window of a script's dialog, as every kind of script dialog has it: where it opens, the
// script's close (also before the window exists), the user's Escape and close box, and its end
// with the main window. Real widgets, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <memory>

#include "tests/support/test_application.h"
#include "zorvik/ui/dialogs_hook.h"
#include "zorvik/ui/script_dialog_window.h"

namespace zorvik {

namespace {

class CTestDialog : public CScriptDialog {
public:
    QPoint Position() const override { return m_position; }
    void SetPosition(QPoint position) override { m_position = position; }

private:
    QPoint m_position;
};

struct PlacementCase {
    QPoint remembered;
    QPoint placed;
};

TEST(ScriptDialogPlacement, UnknownOrOutsideGoesToTheWorkAreasEdge) {
    // A work area right of another screen and below a panel; the window is 200 x 100.
    const QRect workArea(1000, 30, 800, 570);
    const QSize window(200, 100);
    const PlacementCase cases[] = {
        {{0, 0}, {1600, 500}},        // no place known: the bottom right corner
        {{1200, 200}, {1200, 200}},   // inside: kept
        {{5000, 9000}, {1600, 500}},  // beyond the last place
        {{-40, -5}, {1000, 30}},      // before the work area
        {{10, 0}, {1000, 500}},       // left of it on one axis, unknown on the other
    };
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(ScriptDialogPlacement(workArea, window, c.remembered), c.placed)
            << c.remembered.x() << "," << c.remembered.y();
    }
}

class ScriptDialogWindowTest : public testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        owner = std::make_unique<QWidget>();
        dialog = MakeRef<CTestDialog>();
    }
    // A window as a dialog kind makes one, opened.
    QPointer<CScriptDialogWindow> OpenWindow() {
        auto* window = new CScriptDialogWindow(dialog, *owner);
        window->resize(240, 120);
        window->Open();
        return window;
    }
    // Lets the closed windows go (they are deleted later).
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> owner;
    CRefPtr<CTestDialog> dialog;
};

TEST_F(ScriptDialogWindowTest, OpensAtTheCornerAndReportsItsMoves) {
    QPointer<CScriptDialogWindow> window = OpenWindow();
    ASSERT_TRUE(window && window->isVisible());
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().bottomRight(), workArea.bottomRight());
    EXPECT_EQ(dialog->Position(), window->pos());
    window->move(40, 50);
    EXPECT_EQ(dialog->Position(), QPoint(40, 50));
    EXPECT_EQ(CScriptDialogWindow::Find(dialog.Get()), window.data());
    EXPECT_EQ(dialog->UseCount(), 2) << "the test's reference and the window's";
}

TEST_F(ScriptDialogWindowTest, RemembersAPlaceInsideTheWorkArea) {
    dialog->SetPosition({30, 40});
    QPointer<CScriptDialogWindow> window = OpenWindow();
    EXPECT_EQ(window->pos(), QPoint(30, 40));
}

TEST_F(ScriptDialogWindowTest, ScriptCloseBeforeTheWindowExistsClosesItWhenMade) {
    EXPECT_FALSE(dialog->RequestClose()) << "no window yet: nothing to post";
    QPointer<CScriptDialogWindow> window = OpenWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(CScriptDialogWindow::Find(dialog.Get()), nullptr);
    Settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dialog->UseCount(), 1) << "the window let its reference go";
}

TEST_F(ScriptDialogWindowTest, ScriptCloseEndsTheWindowShownOrHidden) {
    for (const bool hiddenByUser : {false, true}) {
        dialog = MakeRef<CTestDialog>();
        QPointer<CScriptDialogWindow> window = OpenWindow();
        if (hiddenByUser) {
            QTest::keyClick(window.data(), Qt::Key_Escape);
            EXPECT_FALSE(window->isVisible()) << "Escape hides";
            EXPECT_EQ(CScriptDialogWindow::Find(dialog.Get()), window.data()) << "and keeps it";
        }
        EXPECT_TRUE(dialog->RequestClose()) << "the window exists: the close is posted";
        CloseScriptDialog(CRefPtr<CRefObject>(dialog.Get()));
        EXPECT_EQ(CScriptDialogWindow::Find(dialog.Get()), nullptr);
        Settle();
        EXPECT_TRUE(window.isNull()) << hiddenByUser;
        EXPECT_EQ(dialog->UseCount(), 1);
    }
}

TEST_F(ScriptDialogWindowTest, UsersCloseBoxEndsTheWindowAndTheObjectStays) {
    QPointer<CScriptDialogWindow> window = OpenWindow();
    window->close();
    Settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(dialog->RequestClose()) << "no window left to close";
    CloseScriptDialog(CRefPtr<CRefObject>(dialog.Get()));  // finds nothing, does nothing
    EXPECT_EQ(dialog->UseCount(), 1);
}

TEST_F(ScriptDialogWindowTest, GoesWithTheMainWindow) {
    QPointer<CScriptDialogWindow> window = OpenWindow();
    owner.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dialog->UseCount(), 1);
}

TEST_F(ScriptDialogWindowTest, ObjectsOfOtherKindsHaveNoWindow) {
    CloseScriptDialog(MakeRef<CRefObject>());
    EXPECT_EQ(CScriptDialogWindow::Find(nullptr), nullptr);
}

}  // namespace

}  // namespace zorvik
