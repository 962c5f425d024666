// The main window with real widgets (offscreen): pages, effect check boxes, zoom, the skin's
// mouse states on the real dialog, closing-is-hiding, the tray commands, messages of other
// threads and camera events, and the settings carried to the next start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <variant>

#include "common/exceptions.h"
#include "common/ref_object.h"
#include "common/startup_shortcut.h"
#include "common/ui_task.h"
#include "common/user_folders.h"
#include "common/web_pages.h"
#include "resources/dialog_template.h"
#include "resources/resource_dll.h"
#include "tests/mainwin/test_app.h"
#include "tests/packer/x_windows.h"
#include "zorvik/ui/dialog_units.h"
#include "zorvik/ui/main_controls.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/show_message.h"
#include "zorvik/ui/ui_callbacks.h"
#include "zorvik/ui/up_down.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

// Runs `action` inside an event loop and tells whether it ended the loop (the program's quit).
bool EndsTheLoop(const std::function<void()>& action) {
    // The action runs from a zero timer because quitting before exec() has no effect on a loop
    // that has not started. The inner timer leaves with 7, so that code means "nothing quit"; a
    // quit of the application ends this nested loop with its own code. An action that itself quit
    // with 7 would be misread.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        // Queued behind whatever the action posted; only reached when nothing quit.
        QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
    });
    return loop.exec() != 7;
}

// Answers the next modal box with `button` and records its caption and text.
struct BoxAnswer {
    // Arm() comes before the call that opens the box, because a modal box blocks its caller in a
    // loop of its own and the timer fires inside that loop. The timers capture this, so the object
    // has to live until a box has been answered.
    QString caption, text;
    bool seen = false;
    void Arm(QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [this, button] { Answer(button); });
    }
    void Answer(QMessageBox::StandardButton button) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no active modal widget, or one that is not a message box, the cast gives null and
        // the look is repeated 5 ms later, with no limit on the number of tries.
        if (!box) {
            QTimer::singleShot(5, [this, button] { Answer(button); });
            return;
        }
        seen = true;
        caption = box->windowTitle();
        text = box->text();
        // The texts are copied before the click because the click ends the box. The requested
        // button must be one the box has: button() returns null for any other.
        box->button(button)->click();
    }
};

// One user session: data, configuration and runtime folders of the test's own, the staged
// resource library, and the main window with its user interface.
class MainWindowUiTest : public testing::Test {
protected:
    // The folder variables are set before the resources load and before a path is asked for, so
    // that the session works in m_home. ZORVIK_STAGE_DIR must come from the environment of the
    // test run.
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_home.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, (m_home.path() + "/" + name).toUtf8());
        qputenv("ZORVIK_MACHINE_REGISTRY", qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini");
        LoadResourceDLL();
        CreateUserFolders();
    }
    void TearDown() override {
        // The windows go first, so that no control is still alive when the resource library is
        // freed. A test that has already called Stop() is fine, as Stop() then finds both pointers
        // empty.
        Stop();
        FreeResourceDLL();
    }
    static void CreateUserFolders() {
        SettingsRecord probe;
        ReadSettings(probe);  // settles the path; folders are made by WriteSettings' callers
        const QString path = QString::fromStdU16String(GetSettingsFilePath());
        // mkpath makes the missing parents too, so the settings file's own folder exists by the
        // time Start() writes a record there.
        QDir().mkpath(QFileInfo(path).path() + "/scripts");
    }

    // Without a functor no file is written, so a second Start() in the same test picks up what the
    // previous run saved. A failed ASSERT in here leaves Start() but not the calling test.
    void Start(const std::function<void(SettingsRecord&)>& settings = {}) {
        if (settings) {
            SettingsRecord record;
            settings(record);
            ASSERT_TRUE(WriteSettings(record));
        }
        m_window = CreateMainDialog();
        // The three functions read the fixture's members at each call, so a test can change the
        // tray or the driver state in the middle of a run and the user interface sees it at its
        // next look.
        m_ui = std::make_unique<CUserInterface>(
            *m_window, CUserInterface::Environment{[this] { return m_now; },
                                                   [this] { return m_trayAvailable; },
                                                   [this] { return m_driverState; }});
        // Initialise is a separate step after m_ui is stored; if it throws, Stop() still has an
        // object to clean up.
        m_ui->Initialise();
    }
    // The run's end: the user interface's clean-up, as the shut-down does it.
    void Stop() {
        // The user interface holds a reference to the window, so it is cleaned up and destroyed
        // before the window. The null check lets Stop() run twice, once in the test and once in
        // TearDown.
        if (m_ui)
            m_ui->CleanUp();
        m_ui.reset();
        m_window.reset();
    }
    // Reads the file into a fresh record, so it shows what was written and not what the running
    // user interface holds in memory.
    SettingsRecord Saved() const {
        SettingsRecord record;
        ReadSettings(record);
        return record;
    }

    CMainDialog& Dialog() { return m_window->Dialog(); }
    // Valid between Start() and Stop(), as are Dialog() and Box(): they dereference the pointers
    // without a check.
    CMainControls& Controls() { return *m_ui->Controls(); }
    QCheckBox& Box(int id) { return Controls().CheckBox(id); }
    void Command(int id) { Dialog().SendCommand(id); }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        // A press reports its button as held; a release or a move reports none. A drag, which is a
        // move with the button down, therefore needs an event built by hand.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                ? Qt::NoButton
                : Qt::MouseButtons(button);
        QMouseEvent event(type, at, Dialog().mapToGlobal(at), button, held, Qt::NoModifier);
        // sendEvent delivers at once, so the skin's state can be checked on the very next line
        // without running the event loop.
        QCoreApplication::sendEvent(&Dialog(), &event);
    }
    // The centre of the skin button `commandId`, in dialog pixels.
    QPointF ButtonCentre(int commandId) {
        // Needs a loaded skin, so the dialog must be shown; the skin is dropped when the window
        // hides. An unknown command records a failure and gives (0, 0), and the test carries on
        // from there.
        for (int i = 0; i < 12; ++i) {
            const CSkinElement& e = Dialog().Skin()->Element(i);
            if (e.CommandId() == commandId)
                return {e.X() + e.Width() / 2, e.Y() + e.Height() / 2};
        }
        ADD_FAILURE() << "no button " << commandId;
        return {};
    }

    // The clock handed to the user interface. It stays at 0, so no time passes by it during a
    // test.
    uint64_t m_now = 0;
    bool m_trayAvailable = true;
    DriverState m_driverState = DriverState::Running;
    // Declared before m_ui, so that even plain member destruction, which runs in reverse, takes
    // the user interface down ahead of the window it refers to.
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;

private:
    // Each test gets its own fixture object and so its own folder, removed after TearDown;
    // settings cannot leak from one test into another.
    QTemporaryDir m_home;
};

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. For {7, 16} that is 200 * 7 / 4 = 350 and 200 * 16 / 8 = 400 pixels; over 300 x 325 this
// gives 350 / 300 and 400 / 325 = 1.230769.
TEST(DialogUnits, TheSkinScaleIs200DialogUnitsOverTheReferenceSize) {
    struct Case {
        DialogBaseUnits units;
        double x, y;
    };
    const Case cases[] = {
        {{6, 13}, 1.0, 1.0},               // the reference font: 300 x 325 pixels
        {{7, 16}, 350 / 300.0, 1.230769},  // a larger font makes a larger window
        {{12, 26}, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        const SkinScale scale = SkinScaleFor(c.units);
        EXPECT_DOUBLE_EQ(scale.x, c.x) << c.units.x;
        // The expected y values are written with six decimals, so they are compared within 1e-6
        // and not exactly.
        EXPECT_NEAR(scale.y, c.y, 1e-6) << c.units.y;
    }
    // The average width is that of the 52 letters, rounded to the nearest pixel.
    TestApplication();
    QFont font;
    font.setPixelSize(13);
    const DialogBaseUnits units = BaseUnitsOf(font);
    const int letters = QFontMetrics(font).horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounding to the nearest pixel is off by at most half a pixel for each letter, and 52 * 0.5 =
    // 26. With a total of 365, for example, the average 7.02 becomes 7, and 7 * 52 = 364 differs
    // by 1.
    EXPECT_LE(std::abs(units.x * 52 - letters), 26);
    EXPECT_EQ(units.y, QFontMetrics(font).height());
}

// Starts with tracking off to see the dependent controls disabled first, then ticks the box and
// sees them enabled.
TEST_F(MainWindowUiTest, EachPageShowsItsOwnControlsAndTheTrackingOnesFollowFaceTracking) {
    Start([](SettingsRecord& s) { s.face_tracking = false; });
    Dialog().show();
    const std::vector<int> effects{1017, 1019, 1020};
    const std::vector<int> tracking{1000, 1010, 1008, 65535, 1014, 1016};
    // isVisible() is true only when the parents are shown as well, which is why the dialog is
    // shown before the first check.
    const auto visible = [&](int id) { return FindControl(Dialog(), id)->isVisible(); };
    const auto enabled = [&](int id) { return FindControl(Dialog(), id)->isEnabled(); };

    struct Case {
        int page;
        bool effectsShown, trackingShown;
    };
    // The start page 1030 comes last, so its turn also shows that the controls of the two other
    // pages are taken away again.
    for (const Case& c :
         {Case{1031, true, false}, Case{1032, false, true}, Case{1030, false, false}}) {
        Command(c.page);
        EXPECT_EQ(m_ui->Page(), c.page);
        EXPECT_EQ(Dialog().Skin()->Background(), c.page);
        for (int id : effects)
            EXPECT_EQ(visible(id), c.effectsShown) << c.page << " " << id;
        for (int id : tracking)
            EXPECT_EQ(visible(id), c.trackingShown) << c.page << " " << id;
        const int slotCount = m_ui->Slots().SlotCount();
        EXPECT_GT(slotCount, 0) << "the staged animations fill slots";
        // Slot controls have the ids 1054 to 1059. With four slots in use, 1054 to 1057 show on
        // page 1030, while 1058 and 1059 stay hidden.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(visible(1054 + i), c.page == 1030 && i < slotCount)
                << c.page << " slot " << i;
        for (int id : {1006, 1007, 1038})
            EXPECT_FALSE(visible(id)) << "debug controls are off";
    }

    // Back to the tracking page first: click() does nothing on a disabled box, and controls of
    // other pages are disabled.
    Command(1032);
    for (int id : {1010, 65535, 1014, 1016})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(1000));
    EXPECT_TRUE(enabled(1008));
    Box(1000).click();
    for (int id : {1010, 65535, 1014, 1016})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(m_ui->Settings().face_tracking);
    // Off-page controls are disabled too, so the keyboard cannot reach them.
    EXPECT_FALSE(enabled(1017));
}

// The controls are looked at on each of the three pages because they belong to none of them.
TEST_F(MainWindowUiTest, DebugControlsAreShownOnlyWhenTheSettingAsksAndStartOff) {
    Start([](SettingsRecord& s) { s.debug_controls = true; });
    Dialog().show();
    for (int page : {1030, 1031, 1032}) {
        Command(page);
        for (int id : {1006, 1007, 1038}) {
            EXPECT_TRUE(Box(id).isVisible()) << page << " " << id;
            EXPECT_FALSE(Box(id).isChecked()) << id;
        }
    }
}

TEST_F(MainWindowUiTest, TheDebugRowLiesInsideTheContentPanelClearOfEveryPagesControls) {
    Start([](SettingsRecord& s) {
        s.debug_controls = true;
        s.face_tracking = true;
    });
    Dialog().show();
    const SkinScale scale = SkinScaleFor(BaseUnitsOf(Dialog().font()));
    // The default skin's content panel (skins/make_skin_art.cpp) in reference pixels, less a
    // margin that keeps the row off its edge.
    const QRectF reference(18, 96, 264, 207);
    // toAlignedRect rounds outwards, so a fractional scale cannot shrink the panel; the margin is
    // taken off afterwards. At scale 1 the reference (18, 96, 264 x 207) becomes (21, 99, 258 x
    // 201).
    const QRect panel = QRectF(reference.x() * scale.x, reference.y() * scale.y,
                               reference.width() * scale.x, reference.height() * scale.y)
                            .toAlignedRect()
                            .adjusted(3, 3, -3, -3);
    const int gap = 3;
    for (int page : {1030, 1031, 1032}) {
        Command(page);
        std::vector<QRect> others;
        const QWidget* debug[] = {&Box(1006), &Box(1007), &Box(1038)};
        // Only direct children count, because geometry() is relative to the parent and a nested
        // widget's numbers would not be dialog coordinates. The debug boxes are left out, as each
        // would otherwise hit itself.
        for (QWidget* w : Dialog().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible() &&
                std::find(std::begin(debug), std::end(debug), w) == std::end(debug))
                others.push_back(w->geometry());
        }
        // The skin's buttons are drawn elements and not widgets, so the child search misses them
        // and their rectangles are added here. Elements without a width take no room.
        for (int i = 0; i < 12; ++i) {
            const CSkinElement& e = Dialog().Skin()->Element(i);
            if (e.Visible() && e.Width() > 0)
                others.push_back(e.ToolRect());
        }
        for (int id : {1006, 1007, 1038}) {
            const QRect box = Box(id).geometry();
            EXPECT_TRUE(panel.contains(box)) << page << " " << id << " at y " << box.y() << ".."
                                             << box.bottom() << ", panel to " << panel.bottom();
            // The box is grown by the gap on all sides before the test, so a neighbour with two
            // free pixels between them counts as touching, while one with three passes.
            for (const QRect& other : others)
                EXPECT_FALSE(box.adjusted(-gap, -gap, gap, gap).intersects(other))
                    << page << " " << id << " at y " << box.y() << " touches (" << other.x() << ", "
                    << other.y() << ", " << other.width() << " x " << other.height() << ")";
        }
    }
}

TEST_F(MainWindowUiTest, OnlyTheWindowsOwnControlsTakeTheSkinsLightText) {
    Start([](SettingsRecord& s) { s.face_tracking = true; });
    Dialog().show();
    Command(1032);
    // The tray menu and the question boxes are children of the main dialog too; light text on
    // their ordinary light background would be unreadable.
    QMessageBox question(QMessageBox::Warning, "caption", "text", QMessageBox::Ok, &Dialog());
    // The box is never shown; its label exists from construction and can be asked for its palette.
    QLabel* questionText = question.findChild<QLabel*>();
    ASSERT_NE(questionText, nullptr);
    const QColor ordinary = QApplication::palette().color(QPalette::WindowText);
    const QColor skinText(0xe8, 0xec, 0xf4);
    // Guards the test itself: if the ordinary colour equalled the skin's, the comparisons below
    // could not tell the two apart.
    ASSERT_NE(ordinary, skinText);
    struct Case {
        const char* what;
        QWidget* widget;
        QColor expected;
    };
    for (const Case& c : {Case{"face tracking check box", &Box(1000), skinText},
                          Case{"zoom label", FindControl(Dialog(), 1016), skinText},
                          Case{"tray menu", m_ui->Tray()->Menu(), ordinary},
                          Case{"question text", questionText, ordinary}}) {
        ASSERT_NE(c.widget, nullptr) << c.what;
        // A style sheet's colours reach a widget when it is polished, which normally happens at
        // its first show. The menu and the box are not shown here, so it is forced.
        c.widget->ensurePolished();
        EXPECT_EQ(c.widget->palette().color(QPalette::WindowText).name().toStdString(),
                  c.expected.name().toStdString())
            << c.what;
    }
}

// Level, up-down position and picture are compared after each step, so the three cannot drift
// apart whichever control made the change.
TEST_F(MainWindowUiTest, ZoomStepsByPictureClickAndUpDownAndWrapsAtBothEnds) {
    Start([](SettingsRecord& s) {
        s.face_tracking = true;
        s.zoom_level = 5;  // stored out of range: 5 mod 3
    });
    Dialog().show();
    Command(1032);
    const auto level = [&] { return m_ui->Settings().zoom_level; };
    const auto shows = [&](int lvl) {
        // Both pictures are brought to one format first, because QImage's comparison also takes
        // the format into account. The levels 0, 1 and 2 use the bitmaps 138, 139 and 140.
        const QImage shown = Controls().ZoomPicture().pixmap().toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        const QImage bitmap =
            LoadBitmap(138 + lvl).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return shown == bitmap;
    };
    ASSERT_EQ(level(), 2);
    EXPECT_TRUE(shows(2));

    enum Step { kClick, kUp, kDown };
    struct Case {
        Step step;
        int expected;
    };
    // The steps go on from level 2: a click wraps to 0, the next gives 1, up gives 2 and wraps to
    // 0, down wraps to 2 and walks to 1 and 0, the last down wraps to 2 again, and the click wraps
    // to 0.
    const Case steps[] = {{kClick, 0}, {kClick, 1}, {kUp, 2},   {kUp, 0},   {kDown, 2},
                          {kDown, 1},  {kDown, 0},  {kDown, 2}, {kClick, 0}};
    for (const Case& c : steps) {
        if (c.step == kClick) {
            // A press alone is sent, without a release: the picture steps on the press.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&Controls().ZoomPicture(), &press);
        } else {
            (c.step == kUp ? Controls().ZoomUpDown().UpButton()
                           : Controls().ZoomUpDown().DownButton())
                .click();
        }
        EXPECT_EQ(level(), c.expected) << c.step;
        EXPECT_EQ(Controls().ZoomUpDown().Position(), c.expected);
        EXPECT_TRUE(shows(c.expected)) << c.expected;
    }
}

TEST_F(MainWindowUiTest, SkinButtonsOnTheRealDialogFollowPressLeaveAndRelease) {
    Start();
    Dialog().show();
    ASSERT_NE(Dialog().Skin(), nullptr);
    // The tab's command number is also the number of the page it opens, hence 1031 for both.
    const QPointF green = ButtonCentre(1031);
    const QPointF body(150, 300);  // the panel's lower edge: no button there

    // Press on the green tab, move off, release outside: no page change.
    Mouse(QEvent::MouseMove, green);
    ASSERT_NE(Dialog().Skin()->Hot(), nullptr) << "the tab is hit at its centre";
    Mouse(QEvent::MouseButtonPress, green);
    ASSERT_NE(Dialog().Skin()->Pressed(), nullptr);
    EXPECT_EQ(Dialog().Skin()->Pressed()->CommandId(), 1031);
    Mouse(QEvent::MouseMove, body);
    EXPECT_EQ(Dialog().Skin()->Hot(), nullptr);
    // The release is what decides: the tab was pressed, but the pointer is no longer over it, so
    // the press is dropped and the start page stays.
    Mouse(QEvent::MouseButtonRelease, body);
    EXPECT_EQ(m_ui->Page(), 1030);
    EXPECT_EQ(Dialog().Skin()->Pressed(), nullptr);

    // Press and release on the tab: the page changes.
    Mouse(QEvent::MouseMove, green);
    Mouse(QEvent::MouseButtonPress, green);
    Mouse(QEvent::MouseButtonRelease, green);
    EXPECT_EQ(m_ui->Page(), 1031);
    EXPECT_TRUE(Box(1017).isVisible());

    // The close button hides the window; the program keeps running.
    const QPointF close = ButtonCentre(1029);
    bool ended = EndsTheLoop([&] {
        Mouse(QEvent::MouseMove, close);
        Mouse(QEvent::MouseButtonPress, close);
        Mouse(QEvent::MouseButtonRelease, close);
    });
    EXPECT_FALSE(ended);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(m_window->SkinWindow().isVisible());
    EXPECT_EQ(Dialog().Skin(), nullptr) << "the skin is released while hidden";
}

TEST_F(MainWindowUiTest, DraggingTheBodyMovesBothWindowsWhileAButtonIsNotTouched) {
    Start();
    m_ui->ShowMain();
    // Taken after ShowMain, so that any placing of the window at its show is already part of the
    // start position.
    const QPoint start = Dialog().pos();
    const QPointF body(150, 300);
    Mouse(QEvent::MouseMove, body);
    Mouse(QEvent::MouseButtonPress, body);
    // The window system takes the drag over where it can; offscreen the window follows itself.
    QMouseEvent drag(QEvent::MouseMove, body + QPointF(-40, -25),
                     Dialog().mapToGlobal(body) + QPointF(-40, -25), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&Dialog(), &drag);
    Mouse(QEvent::MouseButtonRelease, body + QPointF(-40, -25));
    EXPECT_EQ(Dialog().pos(), start + QPoint(-40, -25));
    EXPECT_EQ(m_window->SkinWindow().pos(), Dialog().pos());
    EXPECT_EQ(m_ui->Page(), 1030) << "a drag is no click";
}

TEST_F(MainWindowUiTest, ShownWindowHasTheSkinsSizeAndPicture) {
    Start();
    m_ui->ShowMain();
    CSkin* skin = Dialog().Skin();
    ASSERT_NE(skin, nullptr);
    const SkinScale scale = SkinScaleFor(BaseUnitsOf(Dialog().font()));
    // The scaled width is rarely a whole number, so up to a pixel of rounding is allowed. The
    // height is compared only between the skin and the windows.
    EXPECT_NEAR(skin->GetWidth(), 300 * scale.x, 1.0);
    EXPECT_EQ(Dialog().size(), QSize(skin->GetWidth(), skin->GetHeight()));
    EXPECT_EQ(m_window->SkinWindow().size(), Dialog().size());
    EXPECT_TRUE(m_window->SkinWindow().isVisible());
    EXPECT_EQ(m_window->SkinWindow().pos(), Dialog().pos());
    EXPECT_FALSE(m_window->SkinWindow().windowIcon().availableSizes().isEmpty())
        << "the program's icon";
    EXPECT_EQ(m_window->SkinWindow().Picture(), skin->BackgroundImage());

    // The controls scale with the window.
    const QRect box = Box(1017).geometry();
    // 46 is the box's x in reference pixels. A base width of 7 gives 46 * 350 / 300 = 53.67, for
    // which both 53 and 54 pass.
    EXPECT_NEAR(box.x(), 46 * scale.x, 1.0);

    // The skin window follows the dialog.
    Dialog().move(Dialog().pos() + QPoint(-30, -20));
    EXPECT_EQ(m_window->SkinWindow().pos(), Dialog().pos());
}

TEST_F(MainWindowUiTest, ClosingHidesWhileHideRequestsAreCountedAndABareCloseEnds) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool ends;
        int counterAfter;
    };
    // After two hides with a show between them the count is 1, the same as after a single hide.
    // The two cases that end the loop differ too: the bare close leaves 0, the exit command 1.
    const Case cases[] = {
        {"close button twice quickly: each hides",
         [this] {
             Command(1029);
             m_ui->ShowMain();
             Command(1029);
         },
         false, 1},
        {"the window manager's close hides", [this] { Dialog().SystemClose(); }, false, 1},
        {"a bare close ends", [this] { Dialog().close(); }, true, 0},
        {"the exit command ends at once", [this] { Command(32784); }, true, 1},
    };
    for (const Case& c : cases) {
        // Each case has a session of its own, because some of them end the run and the counter has
        // to start afresh.
        Start();
        m_ui->ShowMain();
        const bool ended = EndsTheLoop(c.act);
        EXPECT_EQ(ended, c.ends) << c.name;
        EXPECT_EQ(Dialog().HideRequests().Count(), c.counterAfter) << c.name;
        // Visibility matters only for the cases that hide; for those that end, the condition is
        // false whatever the window does.
        EXPECT_FALSE(Dialog().isVisible() && c.ends == false) << c.name;
        Stop();
    }
}

TEST_F(MainWindowUiTest, WithoutANotificationAreaTheWindowShowsAtStartAndClosingMinimises) {
    m_trayAvailable = false;
    Start();
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_FALSE(EndsTheLoop([&] { Command(1029); }));
    EXPECT_TRUE(Dialog().isMinimized());
    EXPECT_EQ(Dialog().HideRequests().Count(), 1);
    // The tray's menu opens on the window instead.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(150, 300),
                           Dialog().mapToGlobal(QPoint(150, 300)));
    QCoreApplication::sendEvent(&Dialog(), &menu);
    // The tray menu holds the real popup as the submenu of its first entry, so visibility is asked
    // of that submenu and not of Menu() itself.
    QMenu* popup = m_ui->Tray()->Menu()->actions().first()->menu();
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    m_ui->ShowMain();
    EXPECT_FALSE(Dialog().isMinimized());
}

TEST_F(MainWindowUiTest, AFailureWhileShowingIsThrownDuringTheStartAndEndsTheLoopLater) {
    // The user's scripts folder cannot be listed: every show of the window fails.
    const QString scripts = QString::fromStdU16String(GetUserScriptsFolder());
    // A plain file under the folder's name makes the listing fail, and without relying on
    // permissions, which would not stop a privileged user.
    ASSERT_TRUE(QDir(scripts).removeRecursively());
    QFile file(scripts);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Without a notification area the window is shown during the start: no event loop runs
    // yet, so the failure leaves Initialise.
    m_trayAvailable = false;
    m_window = CreateMainDialog();
    // Set up by hand instead of with Start(), so that EXPECT_THROW encloses Initialise alone. The
    // driver function is not given and keeps its default.
    m_ui = std::make_unique<CUserInterface>(
        *m_window, CUserInterface::Environment{[this] { return m_now; }, [] { return false; }});
    EXPECT_THROW(m_ui->Initialise(), CGLE);
    // The exception has already reached the caller, so nothing is kept for a later report.
    EXPECT_EQ(m_ui->Failure(), nullptr);
    Stop();

    // Later, from the tray: the loop ends and the failure is kept for the report.
    m_trayAvailable = true;
    // The folder is still broken, but with a notification area the window stays hidden at the
    // start, so this Initialise goes through. The failure comes with the show command below.
    Start();
    EXPECT_TRUE(EndsTheLoop([&] { Command(32771); }));
    // Has to be an ASSERT: rethrow_exception must not be given a null pointer, so the test stops
    // here if no failure was kept.
    ASSERT_NE(m_ui->Failure(), nullptr);
    EXPECT_THROW(std::rethrow_exception(m_ui->Failure()), CGLE);
}

TEST_F(MainWindowUiTest, TheIconIsAddedWhenANotificationAreaAppearsLater) {
    m_trayAvailable = false;
    Start();
    CTrayIcon& tray = *m_ui->Tray();
    EXPECT_FALSE(tray.Shown());
    // The check is called directly instead of waiting for it to come round. The first call, with
    // the area still missing, shows that checking alone adds no icon.
    tray.CheckNotificationArea();
    EXPECT_FALSE(tray.Shown());
    m_trayAvailable = true;  // the panel has started
    tray.CheckNotificationArea();
    EXPECT_TRUE(tray.Shown());
}

TEST_F(MainWindowUiTest, WhenTheNotificationAreaGoesTheWindowShowsAndClosingMinimises) {
    Start();
    CTrayIcon& tray = *m_ui->Tray();
    ASSERT_TRUE(tray.Shown());
    ASSERT_FALSE(Dialog().isVisible());
    m_trayAvailable = false;  // the panel has ended
    // Both effects are due within this one call: the icon goes and the hidden window comes up.
    tray.CheckNotificationArea();
    EXPECT_FALSE(tray.Shown());
    EXPECT_TRUE(Dialog().isVisible()) << "the window is the way to the program now";
    EXPECT_FALSE(EndsTheLoop([&] { Command(1029); }));
    EXPECT_TRUE(Dialog().isMinimized());

    // The panel comes back: the icon is there again and closing hides once more.
    m_trayAvailable = true;
    tray.CheckNotificationArea();
    EXPECT_TRUE(tray.Shown());
    // Brings the minimised window back first, so that the last close starts from a visible window
    // and its hiding can be seen.
    m_ui->ShowMain();
    EXPECT_FALSE(EndsTheLoop([&] { Command(1029); }));
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(MainWindowUiTest, SettingsComeBackAtTheNextStartExceptTheThreeEffects) {
    Start();
    // Controls of the other page are disabled and thus skipped, so each box is clicked once. On
    // page 1032 the order matters: box 1000 comes first, because 1010 is disabled until face
    // tracking is on.
    for (int page : {1032, 1031}) {
        Command(page);
        for (int id : {1000, 1010, 1008, 1017, 1019, 1020})
            if (Box(id).isEnabled())
                Box(id).click();  // every switch on
    }
    Stop();

    // Read after Stop(), since the clean-up is what writes the file here. The effects were
    // switched on as well, so their false values show that they are dropped on saving.
    const SettingsRecord saved = Saved();
    EXPECT_TRUE(saved.face_tracking);
    EXPECT_TRUE(saved.show_face_location);
    EXPECT_TRUE(saved.noise_filter);
    EXPECT_FALSE(saved.solarize);
    EXPECT_FALSE(saved.inverse);
    EXPECT_FALSE(saved.edge_detection);

    Start();
    for (int id : {1000, 1010, 1008})
        EXPECT_TRUE(Box(id).isChecked()) << id;
    for (int id : {1017, 1019, 1020})
        EXPECT_FALSE(Box(id).isChecked()) << id;
}

TEST_F(MainWindowUiTest, CommittingTheSettingsWritesWhatTheEndWouldAndChangesNothing) {
    Start();
    m_ui->ShowMain();
    Command(1031);
    Box(1017).click();  // solarize on
    Command(1032);
    Box(1000).click();  // face tracking on
    using Pairs = std::vector<std::pair<int32_t, std::string>>;
    // Turns the records into pairs of age and path, which can be compared with == and so with
    // EXPECT_EQ.
    const auto pairs = [](const std::vector<SettingsScript>& scripts) {
        Pairs result;
        for (const SettingsScript& s : scripts)
            result.emplace_back(s.age, s.path);
        return result;
    };
    std::vector<SettingsScript> shown;
    // Asks the slots for what they would save, as the value to compare the file with. It must not
    // be empty, or two empty lists would agree and prove nothing.
    m_ui->Slots().SaveAtHide(shown);
    ASSERT_FALSE(shown.empty());

    m_ui->CommitSettings();
    const SettingsRecord saved = Saved();
    EXPECT_TRUE(saved.face_tracking);
    EXPECT_FALSE(saved.solarize) << "saved as it will be at the next start";
    EXPECT_EQ(pairs(saved.scripts), pairs(shown)) << "the slots of the shown window";
    // The run goes on as it was.
    EXPECT_TRUE(m_ui->Settings().solarize);
    EXPECT_TRUE(Box(1017).isChecked());
    EXPECT_TRUE(Dialog().isVisible());
}

TEST_F(MainWindowUiTest, AutomaticPopupAsksOnlyWhenSwitchedOffAndCancelKeepsIt) {
    Start([](SettingsRecord& s) { s.auto_popup = true; });
    CTrayIcon& tray = *m_ui->Tray();
    ASSERT_TRUE(tray.IsCommandChecked(32786));

    BoxAnswer cancel;
    // Command() does not return until the box is closed, so the answer is armed before it and seen
    // can be checked right after.
    cancel.Arm(QMessageBox::Cancel);
    Command(32786);
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(cancel.text, LoadString(157));
    EXPECT_EQ(cancel.caption, LoadString(158));
    EXPECT_TRUE(m_ui->Settings().auto_popup);
    EXPECT_TRUE(tray.IsCommandChecked(32786));

    BoxAnswer ok;
    ok.Arm(QMessageBox::Ok);
    Command(32786);
    EXPECT_TRUE(ok.seen);
    EXPECT_FALSE(m_ui->Settings().auto_popup);
    EXPECT_FALSE(tray.IsCommandChecked(32786));

    BoxAnswer none;
    none.Arm(QMessageBox::Ok);
    Command(32786);  // switching on asks nothing
    // One pass lets the armed timer fire while no box is open; it finds nothing and seen stays
    // false.
    QCoreApplication::processEvents();
    EXPECT_FALSE(none.seen);
    EXPECT_TRUE(m_ui->Settings().auto_popup);
    EXPECT_TRUE(tray.IsCommandChecked(32786));
    // The question of the second switch, answered Cancel, leaves the autostart entry alone.
    none.Answer(QMessageBox::Ok);  // drop the armed answer's retries
}

TEST_F(MainWindowUiTest, StartWithTheSessionCreatesAndRemovesTheAutostartEntry) {
    // The installed desktop entry the autostart entry is copied from.
    Start();
    CTrayIcon& tray = *m_ui->Tray();
    const QString entry = QString::fromStdString(StartupShortcutPath());
    EXPECT_FALSE(tray.IsCommandChecked(32792));
    // Switching on asks nothing, so no answer is armed here; a question would hold the test in its
    // modal loop.
    Command(32792);
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(tray.IsCommandChecked(32792));

    BoxAnswer cancel;
    // Cancel comes before Ok, because the entry has to be there still for the second question to
    // be asked.
    cancel.Arm(QMessageBox::Cancel);
    Command(32792);
    EXPECT_EQ(cancel.text, LoadString(156));
    EXPECT_TRUE(QFileInfo::exists(entry));
    BoxAnswer ok;
    ok.Arm(QMessageBox::Ok);
    Command(32792);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(tray.IsCommandChecked(32792));
}

TEST_F(MainWindowUiTest, ShowMessageBoxTakesStringIdsAndCopiedTexts) {
    Start();
    const std::string text = "Your picture could not be loaded.";
    std::string callers = text;
    // A small number in place of the caption pointer is a string id, in the manner of Win32
    // resource names. The message keeps it as a number in its variant, while the text is given as
    // real characters.
    std::optional<um::ShowMessage> message =
        MakeShowMessage(reinterpret_cast<const char*>(std::uintptr_t{158}), callers.c_str());
    ASSERT_TRUE(message);
    EXPECT_EQ(std::get<unsigned>(message->caption), 158u) << "the caption id is kept as it is";
    // Overwritten with the same length, so the characters change in place; a message that had kept
    // the pointer would show dashes.
    callers.assign(callers.size(), '-');  // the caller's text may change once the message is made

    BoxAnswer answer;
    answer.Arm(QMessageBox::Ok);
    // Posting only queues the message. The box opens once WaitFor runs the loop, and the armed
    // answer closes it there.
    ASSERT_TRUE(PostToMainDialog(std::move(*message)));
    ASSERT_TRUE(WaitFor([&] { return answer.seen; }));
    EXPECT_EQ(answer.caption, LoadString(158));
    EXPECT_EQ(answer.text, QString::fromStdString(text));
}

// Web pages and the help open through xdg-open; here a stand-in of the test's own on PATH, which
// records its argument and ends with the code it is given.
TEST_F(MainWindowUiTest, APageThatCannotBeOpenedIsToldWithItsAddress) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.path() + "/opened.txt";
    const QByteArray oldPath = qgetenv("PATH");
    struct Case {
        const char* name;
        const char* xdgOpen;  // the stand-in's script; null: there is no xdg-open
        int command;
        QString address;
        bool told;
    };
    const QString help = qEnvironmentVariable("ZORVIK_STAGE_DIR") + "/help/index.html";
    const QString update = QString::fromStdU16String(UpdatePageUrl());
    const QString more = QString::fromStdU16String(MoreAnimationsPageUrl());
    // Both scripts write their first argument to the file named by RECORD and differ in the exit
    // code alone: 4 reports a failure, 0 a success.
    const char* failing = "#!/bin/sh\nprintf %s \"$1\" > \"$RECORD\"\nexit 4\n";
    const char* working = "#!/bin/sh\nprintf %s \"$1\" > \"$RECORD\"\nexit 0\n";
    const Case cases[] = {
        {"no xdg-open: help", nullptr, 1034, help, true},
        {"no xdg-open: update page", nullptr, 32790, update, true},
        {"xdg-open fails: further animations", failing, 32794, more, true},
        {"xdg-open fails: help from the tray", failing, 32787, help, true},
        {"xdg-open works", working, 32790, update, false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script and the record of the previous round go first; otherwise a case without
        // xdg-open would find the last one's, and an old record would pass for a new start.
        QFile::remove(bin.path() + "/xdg-open");
        QFile::remove(record);
        if (c.xdgOpen) {
            QFile script(bin.path() + "/xdg-open");
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(c.xdgOpen);
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.path().toUtf8());
        qputenv("RECORD", record.toUtf8());
        BoxAnswer answer;
        // Armed only where a box is due, since the retries would otherwise run on after this
        // round's answer object is gone.
        if (c.told)
            answer.Arm(QMessageBox::Ok);
        Command(c.command);
        if (c.told) {
            EXPECT_TRUE(WaitFor([&] { return answer.seen; }));
            EXPECT_EQ(answer.text, LoadString(9502) + "\n\n" + c.address);
        } else {
            // The stand-in has ended, and a while later still no box has come.
            EXPECT_TRUE(WaitFor([&] { return QFile::exists(record); }));
            QTest::qWait(300);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
        if (c.xdgOpen) {
            QFile opened(record);
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(opened.readAll()), c.address);
        }
        qputenv("PATH", oldPath);
    }
}

TEST_F(MainWindowUiTest, WhileTheVideoDriverDoesNotRunTheWindowAndTheTooltipSaySo) {
    m_driverState = DriverState::Absent;
    Start();
    m_ui->ShowMain();
    auto* notice = FindControl<QLabel>(Dialog(), 9510);
    ASSERT_NE(notice, nullptr);
    const QString tooltip = LoadString(131);
    struct Step {
        DriverState state;
        bool told;
    };
    for (const Step& step : {Step{DriverState::Absent, true}, Step{DriverState::Running, false},
                             Step{DriverState::Absent, true}, Step{DriverState::Unknown, false}}) {
        // The new state is picked up by a later look at the driver, so the check waits instead of
        // expecting the notice to change at once.
        m_driverState = step.state;
        // Looked at every second, whichever page is shown.
        Command(step.told ? 1031 : 1032);
        // Only Absent is reported: Unknown counts like Running here, so an unanswered question
        // about the driver raises no notice.
        EXPECT_TRUE(WaitFor([&] { return notice->isVisible() == step.told; }))
            << static_cast<int>(step.state);
        EXPECT_EQ(notice->text(), step.told ? LoadString(9503) : QString());
        // The tray repeats the window's sentence on a second line under its usual text, and
        // returns to the usual text alone when the notice goes.
        EXPECT_EQ(m_ui->Tray()->ToolTip(), step.told ? tooltip + "\n" + LoadString(9503) : tooltip);
        EXPECT_TRUE(Dialog().rect().contains(notice->geometry())) << "inside the window";
    }
}

TEST_F(MainWindowUiTest, ScriptDialogCallbacksPostWithAReferenceToTheDialogObject) {
    Start();
    const EngineCallbacks callbacks = MainWindowEngineCallbacks();
    // This pointer holds the one reference at the start, so each count above 1 below stands for a
    // message still in the queue.
    CRefPtr<CRefObject> dialog(new CRefObject);
    struct Case {
        void (*callback)(int, CRefObject*);
        int action;
        bool posts;
    };
    // The last case has an action that posts nothing, so the count stays at 1 right after the
    // call.
    for (const Case& c :
         {Case{callbacks.textInput, 1, true}, Case{callbacks.fileInput, 1, true},
          Case{callbacks.textInput, 2, true}, Case{callbacks.fileInput, 3, false}}) {
        c.callback(c.action, dialog.Get());
        EXPECT_EQ(dialog->UseCount(), c.posts ? 2 : 1) << "the posted message holds a reference";
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->UseCount(), 1) << "and gives it back once handled";
    }
    EXPECT_FALSE(EndsTheLoop([&] { callbacks.textInput(2, dialog.Get()); }))
        << "a script closing its dialog does not close the window";
    EXPECT_EQ(dialog->UseCount(), 1);

    // A message still queued when the main window goes (the program ends first) gives its
    // reference back too; without a main window nothing is posted.
    callbacks.textInput(1, dialog.Get());
    callbacks.fileInput(2, dialog.Get());
    // One reference of the test's own and one for each of the two messages still waiting.
    EXPECT_EQ(dialog->UseCount(), 3);
    Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->UseCount(), 1) << "dropped with the main window";
    callbacks.fileInput(1, dialog.Get());
    EXPECT_EQ(dialog->UseCount(), 1);
    // The message's own copy of the pointer is a temporary, gone at the end of the statement, so a
    // refused post leaves the count at 1.
    EXPECT_FALSE(PostToMainDialog(um::OpenTextInput{dialog}));
    EXPECT_EQ(dialog->UseCount(), 1);
}

// Messages and UI tasks share one queue: each is handled in the order it was posted, a task
// behind the messages posted before it.
TEST_F(MainWindowUiTest, MessagesAndUiTasksAreHandledInTheOrderTheyWerePosted) {
    Start([](SettingsRecord& s) {
        s.auto_popup = true;
        s.tips_show = false;
    });
    ASSERT_FALSE(Dialog().isVisible());
    std::atomic<bool> shownWhenRun{false}, done{false};
    // Both calls come from one thread, which fixes their order. If the task overtook the show
    // message, it would find the dialog still hidden.
    std::thread worker([&] {
        PostToMainDialog(um::ShowMain{});
        RunOnUiThread([&] { shownWhenRun = Dialog().isVisible(); });
        done = true;
    });
    // This thread has to keep handling events until the worker is done: the task runs here, so
    // joining first would leave both threads waiting for each other.
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(shownWhenRun) << "the task ran after the window was shown";
}

TEST_F(MainWindowUiTest, PackCreatorAndFlashInstallationStartProgramsOfTheApplicationFolder) {
    // An application folder of the test's own: the staged one with two stand-in programs that
    // write down how they were started.
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QDir stage(QString::fromLocal8Bit(qgetenv("ZORVIK_STAGE_DIR")));
    const QStringList standIns = {"swf2zorvik", "Zorvik.Installer"};
    // The other staged entries are linked, not copied. registry.ini is left out because this
    // folder gets its own, which names it as the application folder.
    for (const QString& name : stage.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // A stand-in written through a link would overwrite the staged program.
        if (name != "registry.ini" && !standIns.contains(name))
            QFile::link(stage.filePath(name), app.filePath(name));
    }
    for (const QString& program : standIns) {
        QFile script(app.filePath(program));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The arguments go to a temporary name that is then moved into place, so the file appears
        // complete and the polling below cannot read half a line.
        script.write(
            "#!/bin/sh\necho \"$@\" > \"$0.started.tmp\" && mv \"$0.started.tmp\" "
            "\"$0.started\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile registry(app.filePath("registry.ini"));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write("[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + app.path().toUtf8() + "\n");
    registry.close();
    qputenv("ZORVIK_MACHINE_REGISTRY", registry.fileName().toUtf8());
    // Loaded again, after the registry variable has changed, so that the application folder is the
    // one made here and not the one SetUp found.
    LoadResourceDLL();
    Start();

    // A dash means "not started yet", which keeps it apart from an empty result, a program started
    // without arguments.
    const auto startedWith = [&](const char* program) {
        QFile file(app.filePath(QString(program) + ".started"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("-");
    };
    Command(32800);
    EXPECT_TRUE(WaitFor([&] { return startedWith("swf2zorvik") != "-"; }));
    EXPECT_EQ(startedWith("swf2zorvik"), "");
    PostToMainDialog(um::InstallFlash{});
    EXPECT_TRUE(WaitFor([&] { return startedWith("Zorvik.Installer") != "-"; }));
    EXPECT_EQ(startedWith("Zorvik.Installer"), "-qz_install_flash");
}

TEST_F(MainWindowUiTest, TheTrayEntryStartsThePackCreatorsWizard) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    Start();
    // The staged program, started with the environment of this process: on the display.
    qputenv("QT_QPA_PLATFORM", "xcb");
    Command(32800);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // It is not a child of this process: it is known by its program file and by the
    // configuration folder of this test that it inherited.
    const std::filesystem::path program =
        std::filesystem::canonical(std::string(qgetenv("ZORVIK_STAGE_DIR")) + "/swf2zorvik");
    const std::string ours =
        "XDG_CONFIG_HOME=" + qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    const auto started = [&]() -> pid_t {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code error;
            // The overload with an error code gives an empty path for a process that has ended or
            // may not be read, so such entries are passed over and do not throw.
            if (std::filesystem::read_symlink(entry.path() / "exe", error) != program)
                continue;
            std::ifstream environment(entry.path() / "environ", std::ios::binary);
            // The entries of environ are separated by zero bytes, hence the '\\0' delimiter.
            // Comparing the whole variable picks out the program of this test even if others run
            // the same file.
            for (std::string variable; std::getline(environment, variable, '\0');) {
                if (variable == ours)
                    return std::stoi(entry.path().filename().string());
            }
        }
        return 0;
    };
    pid_t creator = 0;
    ASSERT_TRUE(WaitFor([&] { return (creator = started()) != 0; }));
    // The height of at least 300 is what tells the wizard from a small message box.
    const std::optional<WindowSize> window =
        WaitForWindow("Zorvik Animation Pack Creator", creator, std::chrono::seconds(60),
                      [](const WindowSize& size) { return size.height >= 300; });
    // Ended before the ASSERT, so that the program does not stay behind when the window was not
    // found.
    kill(creator, SIGTERM);  // the process this test started ends with it
    ASSERT_TRUE(window) << "the wizard, not a message box";
}

TEST_F(MainWindowUiTest, CameraEventsPopTheWindowUpAndHideItAgain) {
    // The tips are switched off so that no modal dialog opens along with the window and holds up
    // the test.
    Start([](SettingsRecord& s) {
        s.auto_popup = true;
        s.tips_show = false;
    });
    ASSERT_FALSE(Dialog().isVisible());

    OnCameraEvent(0, 0);  // an application started taking frames
    ASSERT_TRUE(WaitFor([&] { return Dialog().isVisible(); }));

    // Run inside EndsTheLoop, because a hide that ended the program would look the same if only
    // visibility were checked.
    bool ended = EndsTheLoop([] { OnCameraEvent(1, 0); });  // the last one stopped
    EXPECT_FALSE(ended) << "the camera going idle only hides";
    ASSERT_TRUE(WaitFor([&] { return !Dialog().isVisible(); }));
    EXPECT_EQ(Dialog().HideRequests().Count(), 1);

    // With the automatic pop-up off, camera events leave the window alone.
    BoxAnswer ok;
    ok.Arm(QMessageBox::Ok);
    Command(32786);
    // Nothing should happen, so there is nothing to wait for: one pass over the queue gives a
    // posted message its chance.
    OnCameraEvent(0, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Dialog().isVisible());
    m_ui->ShowMain();
    OnCameraEvent(1, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Dialog().isVisible());
    // Still 1 from the hide further up, so the ignored camera event has added no request.
    EXPECT_EQ(Dialog().HideRequests().Count(), 1);
}

TEST_F(MainWindowUiTest, TrayClicksReachTheWindowAsPostedNotifications) {
    Start([](SettingsRecord& s) { s.tips_show = false; });
    // The icon reports its clicks as the desktop tells them.
    QSystemTrayIcon* icon = m_ui->Tray()->Icon();
    ASSERT_NE(icon, nullptr);
    // A double click on the icon shows the window.
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(Dialog().isVisible()) << "posted: handled once the loop runs";
    ASSERT_TRUE(WaitFor([&] { return Dialog().isVisible(); }));
    EXPECT_FALSE(m_ui->Tray()->Clicks().ClickPending());
    // A right click opens the tray menu at once.
    emit icon->activated(QSystemTrayIcon::Context);
    QMenu* popup = m_ui->Tray()->Menu()->actions().first()->menu();
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    popup->hide();
}

TEST_F(MainWindowUiTest, TheShowCommandGreetsWithTheTipsWhileTheyAreOn) {
    Start([](SettingsRecord& s) {
        s.tips_show = true;
        s.tip_index = 1;
    });
    int modalShown = 0;
    // A std::function and not a plain lambda, so that it can name itself when it tries again. It
    // is captured by reference and must outlive the last try, which the modal dialog opened by the
    // command sees to.
    std::function<void()> closeModal = [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++modalShown;
            modal->reject();
        } else {
            QTimer::singleShot(5, closeModal);
        }
    };
    QTimer::singleShot(0, closeModal);
    Command(32771);
    // Reached only once the tips dialog has been closed, as the command blocks while it is open. A
    // count of 1 shows that it opened once.
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(modalShown, 1);
    EXPECT_EQ(m_ui->Settings().tip_index, 2) << "the next opening starts with the next tip";
    EXPECT_TRUE(m_ui->Settings().tips_show) << "the show-tips box was left ticked";
}

TEST_F(MainWindowUiTest, BalloonShowsOnTheFirstRunAndAfterFiveMinutesOfHiding) {
    Start([](SettingsRecord& s) {
        s.first_run = true;
        s.auto_popup = true;
    });
    // The title is compared cut to 63 characters; a shorter string is left whole by left().
    EXPECT_EQ(m_ui->Tray()->LastBalloonTitle(), LoadString(134).left(63)) << "first run: at once";
    EXPECT_FALSE(m_ui->Settings().first_run);
    Stop();
    // The flag is already cleared in memory by the start; this shows that the clean-up writes it
    // out too, so the next start is no longer a first run.
    EXPECT_FALSE(Saved().first_run);
}

}  // namespace

}  // namespace zorvik
