// The main window on a real X server, with and without a window manager (openbox) and a
// compositing manager (xcompmgr), used through the real pointer (xdotool): dragging, clicking,
// the shaped fallback without compositing and the placement beside the panels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <ostream>

#include "common/settings.h"
#include "resources/resource_dll.h"
#include "tests/desktop/x_desktop.h"
#include "zorvik/ui/dialog_units.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/skin/skin_image.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

QStringList At(QPoint p) {
    return {"mousemove", QString::number(p.x()), QString::number(p.y())};
}

// One user session on the test's desktop: its own data, configuration and runtime folders, the
// staged resource library, and the main window with its user interface.
class DesktopTest : public testing::Test {
protected:
    void SetUp() override {
        m_desktop = &CXDesktop::Get();
        ASSERT_TRUE(m_home.isValid());
        BeginUserSession(m_home);
    }
    void TearDown() override {
        if (m_ui)
            m_ui->CleanUp();
        m_ui.reset();
        m_window.reset();
        m_desktop->StopCompositor();
        m_desktop->StopWindowManager();
        FreeResourceDLL();
    }

    // Starts the window; without a notification area it shows at once.
    void Start(bool trayAvailable = false) {
        m_trayAvailable = trayAvailable;
        m_window = CreateMainDialog();
        m_ui = std::make_unique<CUserInterface>(
            *m_window, CUserInterface::Environment{{}, [this] { return m_trayAvailable; }});
        m_ui->Initialise();
        if (!trayAvailable)
            WaitShown();
    }
    void WaitShown() {
        // Generous: many desktops of parallel tests share the machine.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog(), 20000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window->SkinWindow(), 20000));
    }

    CMainDialog& Dialog() { return m_window->Dialog(); }
    CSkinWindow& SkinWindow() { return m_window->SkinWindow(); }
    QRect DialogOnServer() const { return m_desktop->ServerGeometry(m_window->Dialog()); }
    QRect SkinOnServer() const { return m_desktop->ServerGeometry(m_window->SkinWindow()); }
    // Both windows in one place on the server (once the last requests have landed).
    bool TogetherAt(QPoint where) {
        return CXDesktop::WaitFor([&] {
            return DialogOnServer().topLeft() == where && SkinOnServer().topLeft() == where;
        });
    }
    // A point of the window's body in the header, away from every button and control.
    QPoint Body() {
        const SkinScale scale = SkinScaleFor(BaseUnitsOf(Dialog().font()));
        return QPoint(qRound(150 * scale.x), qRound(47 * scale.y));
    }
    QPoint ButtonCentre(int commandId) {
        for (int i = 0; i < 12; ++i) {
            const CSkinElement& e = Dialog().Skin()->Element(i);
            if (e.CommandId() == commandId)
                return QPoint(int(e.X() + e.Width() / 2), int(e.Y() + e.Height() / 2));
        }
        ADD_FAILURE() << "no button " << commandId;
        return {};
    }
    QPoint OnScreen(QPoint inDialog) { return DialogOnServer().topLeft() + inDialog; }

    CXDesktop* m_desktop = nullptr;
    bool m_trayAvailable = false;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;

private:
    QTemporaryDir m_home;
};

// The same, under a window manager or without one.
struct Desktop {
    const char* name;
    bool windowManager;
};
void PrintTo(const Desktop& desktop, std::ostream* out) {
    *out << desktop.name;
}
class PointerTest : public DesktopTest, public testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (GetParam().windowManager) {
            ASSERT_TRUE(m_desktop->StartWindowManager());
        }
    }
};
INSTANTIATE_TEST_SUITE_P(Desktops, PointerTest,
                         testing::Values(Desktop{"openbox", true}, Desktop{"bare", false}),
                         [](const testing::TestParamInfo<Desktop>& desktop) {
                             return std::string(desktop.param.name);
                         });

TEST_P(PointerTest, DraggingTheBodyMovesBothWindowsTogetherAtEveryStep) {
    Start();
    const QPoint start = DialogOnServer().topLeft();
    ASSERT_TRUE(TogetherAt(start));
    const QPoint grip = OnScreen(Body());
    ASSERT_TRUE(m_desktop->Xdotool(At(grip)));
    ASSERT_TRUE(m_desktop->Xdotool({"mousedown", "1"}));
    for (const QPoint step : {QPoint(-30, -20), QPoint(-90, -60), QPoint(-250, -180)}) {
        ASSERT_TRUE(m_desktop->Xdotool(At(grip + step)));
        EXPECT_TRUE(TogetherAt(start + step))
            << "dialog at " << DialogOnServer().x() << "," << DialogOnServer().y()
            << ", skin window at " << SkinOnServer().x() << "," << SkinOnServer().y();
    }
    ASSERT_TRUE(m_desktop->Xdotool({"mouseup", "1"}));
    // Released, the window stays; the pointer moves on alone.
    const QPoint end = start + QPoint(-250, -180);
    ASSERT_TRUE(m_desktop->Xdotool(At(grip + QPoint(-400, -300))));
    EXPECT_FALSE(CXDesktop::WaitFor([&] { return DialogOnServer().topLeft() != end; }, 1000));
    EXPECT_TRUE(TogetherAt(end));
    EXPECT_EQ(m_ui->Page(), 1030) << "a drag is no click";
}

TEST_P(PointerTest, ATapOnTheBodyLeavesTheWindowInPlaceAndFreeOfThePointer) {
    Start();
    const QPoint start = DialogOnServer().topLeft();
    ASSERT_TRUE(m_desktop->Xdotool(At(OnScreen(Body()))));
    // Press and release a few milliseconds apart, as a touchpad's tap gives them.
    ASSERT_TRUE(m_desktop->Xdotool({"mousedown", "1", "mouseup", "1"}));
    ASSERT_TRUE(m_desktop->Xdotool(At(OnScreen(Body()) + QPoint(-300, -200))));
    EXPECT_FALSE(CXDesktop::WaitFor(
        [&] { return DialogOnServer().topLeft() != start || SkinOnServer().topLeft() != start; },
        1000))
        << "the window followed the pointer with no button held";
    // Nothing holds the pointer: a click on a tab is the tab's.
    ASSERT_TRUE(m_desktop->Xdotool(At(OnScreen(ButtonCentre(1031)))));
    ASSERT_TRUE(m_desktop->Xdotool({"click", "1"}));
    EXPECT_TRUE(CXDesktop::WaitFor([&] { return m_ui->Page() == 1031; }));
}

TEST_P(PointerTest, AClickOnAButtonThatAppearsUnderTheRestingPointerIsTaken) {
    Start(/*trayAvailable=*/true);
    m_ui->ShowMain();
    WaitShown();
    const QPoint green = OnScreen(ButtonCentre(1031));
    Dialog().SystemClose();  // hidden to the tray
    ASSERT_TRUE(CXDesktop::WaitFor([&] { return !Dialog().isVisible(); }));
    // The pointer rests where the tab will be; the window appears under it, no motion follows.
    ASSERT_TRUE(m_desktop->Xdotool(At(green)));
    m_ui->ShowMain();
    WaitShown();
    ASSERT_EQ(OnScreen(ButtonCentre(1031)), green);
    ASSERT_TRUE(m_desktop->Xdotool({"click", "1"}));
    EXPECT_TRUE(CXDesktop::WaitFor([&] { return m_ui->Page() == 1031; }));
    EXPECT_EQ(DialogOnServer().topLeft(), SkinOnServer().topLeft()) << "a click is no drag";
}

TEST_F(DesktopTest, WithoutACompositingManagerTheSkinWindowIsShapedToItsOpaquePixels) {
    ASSERT_FALSE(m_desktop->Composited());
    Start();
    const QImage& picture = SkinWindow().Picture();
    ASSERT_FALSE(picture.isNull());
    const QRegion opaque = OpaqueRegion(picture, picture.size());
    // The dialog is shaped to the skin: the soft edge is outside, the panel inside.
    EXPECT_EQ(Dialog().mask(), Dialog().Skin()->CreateRegion());
    EXPECT_FALSE(Dialog().mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(Dialog().mask().contains(QPoint(150, 200)));
    // The corner lies outside the skin, the soft shadow at the left edge is half transparent.
    const QPoint corner(1, 1), shadow(4, picture.height() / 2);
    ASSERT_EQ(qAlpha(picture.pixel(corner)), 0);
    ASSERT_GT(qAlpha(picture.pixel(shadow)), 0);
    ASSERT_LT(qAlpha(picture.pixel(shadow)), 255);
    // Brightness (0 black, 255 white) of the screen at a point of the window, and of the desktop
    // far from it.
    const QPoint origin = SkinOnServer().topLeft();
    const auto grey = [&](QPoint p) { return qGray(m_desktop->Grab().pixel(origin + p)); };
    const auto desktop = [&] { return qGray(m_desktop->Grab().pixel(20, 20)); };
    const auto shows = [&](const char* what, const std::function<bool(int, int, int)>& look) {
        const bool seen =
            CXDesktop::WaitFor([&] { return look(desktop(), grey(corner), grey(shadow)); });
        EXPECT_TRUE(seen) << what << ": desktop " << desktop() << ", corner " << grey(corner)
                          << ", shadow " << grey(shadow);
    };

    // The desktop shows through the margin instead of black.
    EXPECT_FALSE(SkinWindow().Composited());
    EXPECT_EQ(SkinWindow().mask(), opaque);
    shows("shaped", [](int desk, int c, int s) { return desk > 200 && c == desk && s == desk; });

    // A compositing manager starts: the window shows its alpha, the shadow over the desktop.
    ASSERT_TRUE(m_desktop->StartCompositor());
    ASSERT_TRUE(CXDesktop::WaitFor([&] { return SkinWindow().Composited(); }));
    EXPECT_TRUE(SkinWindow().mask().isEmpty());
    shows("composited", [](int desk, int c, int s) {
        return desk > 100 && c == desk && s < desk - 8 && s > desk / 2;
    });

    // It ends: shaped again.
    m_desktop->StopCompositor();
    ASSERT_TRUE(CXDesktop::WaitFor([&] { return !SkinWindow().Composited(); }));
    EXPECT_EQ(SkinWindow().mask(), opaque);
    shows("shaped again",
          [](int desk, int c, int s) { return desk > 200 && c == desk && s == desk; });
}

TEST_F(DesktopTest, TheWindowOpensInTheCornerOfTheWorkAreaAndFollowsItUntilTheUserMovesIt) {
    // openbox keeps room for panels by its margins; a changed configuration moves them.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString rc = config.filePath("rc.xml");
    const auto margins = [&](int top, int bottom, int left, int right) {
        QFile file(rc);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                                  "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                  "<margins><top>%1</top><bottom>%2</bottom><left>%3</left>"
                                  "<right>%4</right></margins>\n</openbox_config>\n")
                       .arg(top)
                       .arg(bottom)
                       .arg(left)
                       .arg(right)
                       .toUtf8());
        return true;
    };
    const auto workAreaIs = [](QRect area) {
        return CXDesktop::WaitFor(
            [&] { return QGuiApplication::primaryScreen()->availableGeometry() == area; });
    };
    // Panels at every edge of the 1280 x 800 screen.
    ASSERT_TRUE(margins(40, 20, 30, 10));
    ASSERT_TRUE(m_desktop->StartWindowManager(rc));
    ASSERT_TRUE(workAreaIs(QRect(30, 40, 1240, 740)));
    Start();
    const QSize size = Dialog().size();
    const auto corner = [&](QRect area) {
        return area.topLeft() +
               QPoint(area.width() - size.width() - 5, area.height() - size.height() - 5);
    };
    EXPECT_TRUE(TogetherAt(corner(QRect(30, 40, 1240, 740))))
        << DialogOnServer().x() << "," << DialogOnServer().y();

    // The bottom panel grows (or starts only now): the window moves up with the corner.
    ASSERT_TRUE(margins(40, 60, 30, 10));
    ASSERT_TRUE(m_desktop->ReconfigureWindowManager());
    ASSERT_TRUE(workAreaIs(QRect(30, 40, 1240, 700)));
    EXPECT_TRUE(TogetherAt(corner(QRect(30, 40, 1240, 700))))
        << DialogOnServer().x() << "," << DialogOnServer().y();

    // Dragged somewhere by the user, it stays there.
    const QPoint grip = OnScreen(Body());
    const QPoint dragged = DialogOnServer().topLeft() - QPoint(200, 150);
    ASSERT_TRUE(m_desktop->Xdotool(At(grip)));
    ASSERT_TRUE(m_desktop->Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(m_desktop->Xdotool(At(grip - QPoint(200, 150))));
    ASSERT_TRUE(m_desktop->Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(TogetherAt(dragged));
    ASSERT_TRUE(margins(0, 0, 0, 0));
    ASSERT_TRUE(m_desktop->ReconfigureWindowManager());
    ASSERT_TRUE(workAreaIs(QRect(0, 0, 1280, 800)));
    EXPECT_FALSE(CXDesktop::WaitFor([&] { return DialogOnServer().topLeft() != dragged; }, 1000));
}

}  // namespace

}  // namespace zorvik
