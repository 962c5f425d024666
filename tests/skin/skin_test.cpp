// The skin over a small skin folder of the tests' own, with real widgets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <fstream>
#include <vector>

#include "common/exceptions.h"
#include "tests/support/test_application.h"
#include "zorvik/ui/skin/skin.h"

namespace zorvik {

namespace {

// A picture with an opaque body and a transparent one-pixel border.
void WritePicture(const QString& path, int w, int h, QRgb color, bool border = true) {
    // ARGB32 holds alpha apart from the colour, so the value 0 written below is a fully
    // transparent pixel, while a fill colour with alpha 255 leaves the body fully opaque.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    // The border gives the hit test and the region something to leave out. With it a 10 x 10
    // picture has an opaque body of 8 x 8 pixels, from (1, 1) to (8, 8).
    if (border) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, 0, 0);
            image.setPixel(x, h - 1, 0);
        }
        for (int y = 0; y < h; ++y) {
            image.setPixel(0, y, 0);
            image.setPixel(w - 1, y, 0);
        }
    }
    // A failed ASSERT returns from this helper only: the test is marked as failed, but the caller
    // goes on with the picture missing.
    ASSERT_TRUE(image.save(path));
}

// The window the skin is drawn on; records the command ids of the skin's clicks.
class CommandWindow : public QWidget {
public:
    // Ids are kept in the order of the clicks and repeats are not merged, so a test can tell one
    // click from two.
    std::vector<int> commands;
    void Take(CSkin& skin) {
        // The sink holds a bare pointer to this window, so the window has to be alive whenever the
        // skin reports a click.
        skin.SetCommandSink([this](int commandId) { commands.push_back(commandId); });
    }
};

// The application exists before any widget of a fixture.
struct WithApp {
    // A base class is constructed before the members of the class derived from it. Inheriting from
    // this one makes the application exist by the time the fixture's window member is built, and
    // Qt requires a QApplication before any QWidget.
    WithApp() { TestApplication(); }
};

// Shared ground of the tests: a folder of their own with the pictures, a window and a skin. A test
// writes skin.cfg first and calls LoadSkin after that, or it builds a skin and a window of its own
// when it needs several or another order of calls.
class SkinTest : public ::testing::Test, private WithApp {
protected:
    void SetUp() override {
        // QTemporaryDir reports a folder it could not make only through isValid. Stopping here
        // keeps the test body from running on an unusable path.
        ASSERT_TRUE(dir.isValid());
        WritePicture(Path("red.png"), 100, 80, qRgba(200, 0, 0, 255));
        WritePicture(Path("green.png"), 100, 80, qRgba(0, 200, 0, 255));
        WritePicture(Path("x.png"), 10, 10, qRgba(255, 255, 255, 255));
        // The pressed picture is 12 x 12 and is placed at (49, 19), one pixel up and left of the
        // 10 x 10 picture at (50, 20). It thus overlaps that one by a pixel on each side, and its
        // size and offset tell the two apart in the tests.
        WritePicture(Path("x_p.png"), 12, 12, qRgba(128, 128, 128, 255));
        // Without a border the animation picture is opaque up to its edges.
        WritePicture(Path("anim.png"), 20, 16, qRgba(0, 0, 255, 255), false);
    }
    // Reads the test's skin.cfg into `skin` and creates it on `window` at the scale.
    void LoadSkin(double scaleX = 1.0, double scaleY = 1.0) {
        // The configuration has to be written before this call, since reading a file that is not
        // there throws CBadParam. Reading comes before Create, which takes the window and the
        // scales, and the sink is set last.
        skin.ReadConfigurationFileIn(Folder(), "skin.cfg");
        skin.Create(nullptr, &window, scaleX, scaleY);
        window.Take(skin);
    }
    QString Path(const char* name) const { return dir.filePath(name); }
    std::string Folder() const { return dir.path().toStdString(); }
    void WriteConfig(const std::string& text) { std::ofstream(Folder() + "/skin.cfg") << text; }
    // The event goes straight into HandleMessage instead of through Qt's event queue, so its
    // effect on the skin can be checked in the next line. Local and global position are the same
    // point.
    static void Move(CSkin& skin, QWidget& w, int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        skin.HandleMessage(&w, &e);
    }
    // Returns what HandleMessage returns: true when the skin took the event, false when it leaves
    // it to the window. The buttons held are those after the event, as in Qt: none for a release,
    // the left one for a press or a double click.
    static bool Button(CSkin& skin, QWidget& w, QEvent::Type type, int x, int y) {
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        return skin.HandleMessage(&w, &e);
    }
    // Members are destroyed in reverse order: the skin goes first, then the window that its sink
    // points to, then the folder with the files.
    QTemporaryDir dir;
    CommandWindow window;
    CSkin skin;
};

// Animation button 0 has pictures for three states, buttons 1 and 2 a highlighted one only.
// Entries for the about button and for button_not_available are left out, which the tests use to
// see how missing ones are reported.
const char* kConfig =
    "skin_size = (100, 80);\n"
    "skin_red: name = red.png, offset = (0, 0);\n"
    "skin_green: name = green.png, offset = (0, 0);\n"
    "button_x: name = x.png, offset = (50, 20);\n"
    "button_x_p: name = x_p.png, offset = (49, 19);\n"
    "button_anim_0_i: name = anim.png, offset = (5, 40);\n"
    "button_anim_0_h: name = anim.png, offset = (5, 40);\n"
    "button_anim_0_p: name = anim.png, offset = (5, 40);\n"
    "button_anim_1_h: name = anim.png, offset = (30, 40);\n"
    "button_anim_2_h: name = anim.png, offset = (55, 40);\n";

}  // namespace

// Element 0 is the close button, made from button_x and button_x_p. Its own place and width come
// from x.png (50 and 10), while its pressed image keeps the offset of its own entry, 49.
TEST_F(SkinTest, ReadsEntriesAndSizesAtScaleOne) {
    WriteConfig(kConfig);
    LoadSkin();
    EXPECT_EQ(skin.GetWidth(), 100);
    EXPECT_EQ(skin.GetHeight(), 80);
    const CSkinElement& close = skin.Element(0);
    EXPECT_EQ(close.X(), 50);
    EXPECT_EQ(close.Width(), 10);
    EXPECT_EQ(close.Image(kStatePressed).x, 49);
    EXPECT_FALSE(close.Image(kStateIdle).found) << "no button_not_available entry";
    EXPECT_FALSE(skin.Element(4).Image(kStateHighlighted).found) << "no about button";
}

// An entry is found by the first place its name occurs in the text. Here button_x_p stands before
// button_x, so a search for button_x ends inside the longer name and yields offset 49 and width
// 12. In kConfig the shorter name comes first, so the order of entries matters.
TEST_F(SkinTest, FirstOccurrenceWinsEvenInsideALongerName) {
    WriteConfig(
        "skin_red: name = red.png, offset = (0, 0);\n"
        "button_x_p: name = x_p.png, offset = (49, 19);\n"
        "button_x: name = x.png, offset = (50, 20);\n");
    LoadSkin();
    const SkinImage& highlighted = skin.Element(0).Image(kStateHighlighted);
    EXPECT_EQ(highlighted.x, 49);
    EXPECT_EQ(highlighted.width, 12) << "the pressed picture serves the highlighted state";
}

TEST_F(SkinTest, AboveTheReferenceScaleTheTwiceSizePictureIsTheSource) {
    // The larger red picture is blue, so the colour in the middle of the background tells which
    // file was the source. It is exactly 200 x 160, twice 100 x 80; the green one has the right
    // height but is 150 wide instead of 200.
    WriteConfig(kConfig);
    WritePicture(Path("red@2x.png"), 200, 160, qRgba(0, 0, 200, 255));
    WritePicture(Path("green@2x.png"), 150, 160, qRgba(0, 0, 200, 255));  // not twice the size
    struct Case {
        double scale;
        QRgb centre;
    };
    for (const Case& c : {Case{1.0, qRgba(200, 0, 0, 255)}, Case{1.1, qRgba(0, 0, 200, 255)},
                          Case{2.0, qRgba(0, 0, 200, 255)}}) {
        // A new skin and window for each scale, hiding the fixture's members of the same names, so
        // that no picture of the scale before is left over.
        CSkin skin;
        skin.ReadConfigurationFileIn(Folder(), "skin.cfg");
        QWidget window;
        skin.Create(nullptr, &window, c.scale, c.scale);
        const QImage red = skin.BackgroundImage();
        // The middle pixel lies far from the transparent border, so resampling mixes nothing into
        // it and the colour can be compared exactly.
        EXPECT_EQ(red.pixel(red.width() / 2, red.height() / 2), c.centre) << c.scale;
        skin.SetBackground(kCmdGreenPage);
        const QImage green = skin.BackgroundImage();
        EXPECT_EQ(green.pixel(green.width() / 2, green.height() / 2), qRgba(0, 200, 0, 255))
            << "a twice-size file of another size is not used, at " << c.scale;
    }
}

// The two directions scale on their own: the skin becomes 100 * 1.5 = 150 by 80 * 2 = 160, the
// offset (50, 20) becomes (75, 40), and the 10 x 10 picture becomes 15 x 20.
TEST_F(SkinTest, ScaleResamplesOnceAndScalesOffsets) {
    WriteConfig(kConfig);
    LoadSkin(1.5, 2.0);
    EXPECT_EQ(skin.GetWidth(), 150);
    EXPECT_EQ(skin.GetHeight(), 160);
    const CSkinElement& close = skin.Element(0);
    EXPECT_DOUBLE_EQ(close.X(), 75);
    EXPECT_DOUBLE_EQ(close.Y(), 40);
    EXPECT_EQ(close.Image(kStateHighlighted).bitmap.size(), QSize(15, 20));
    // The opaque body stays opaque and the transparent border stays transparent after bicubic.
    const QImage& bmp = close.Image(kStateHighlighted).bitmap;
    EXPECT_EQ(qAlpha(bmp.pixel(7, 10)), 255);
    // Bicubic resampling may carry a little of the opaque body into the corner, so the test asks
    // for a low alpha and not for zero.
    EXPECT_LT(qAlpha(bmp.pixel(0, 0)), 64);
}

// Points are skin coordinates. (55, 25) is pixel (5, 5) of x.png, (50, 20) its transparent corner,
// and x = 60 the first column past its ten; (10, 45) is pixel (5, 5) of animation button 0, which
// is element 6.
TEST_F(SkinTest, HitTestNeedsFullAlphaAndVisibility) {
    WriteConfig(kConfig);
    LoadSkin();
    EXPECT_EQ(skin.HitTest(55, 25), &skin.Element(0));
    EXPECT_EQ(skin.HitTest(50, 20), nullptr) << "transparent border pixel";
    EXPECT_EQ(skin.HitTest(60, 25), nullptr) << "right of the picture";
    EXPECT_EQ(skin.HitTest(10, 45), &skin.Element(6));
    skin.SetBackground(kCmdGreenPage);
    EXPECT_EQ(skin.HitTest(10, 45), nullptr) << "animation buttons only on the red page";
    skin.SetBackground(kCmdRedPage);
    // Back on the red page the button would be hit again, so the null result below is due to the
    // count alone.
    skin.SetAnimButtonCount(0);
    EXPECT_EQ(skin.HitTest(10, 45), nullptr);
}

TEST_F(SkinTest, AnimationButtonVisibilityFollowsCountAndPage) {
    WriteConfig(kConfig);
    CSkin skin;
    skin.ReadConfigurationFileIn(Folder(), "skin.cfg");
    QWidget window;
    // The count is set before Create here and has to survive it. Elements 6, 7 and 8 are animation
    // buttons 0, 1 and 2, so a count of 2 hides element 8.
    skin.SetAnimButtonCount(2);
    skin.Create(nullptr, &window, 1.0, 1.0);
    skin.SetBackground(kCmdRedPage);
    EXPECT_TRUE(skin.Element(6).Visible());
    EXPECT_TRUE(skin.Element(7).Visible());
    EXPECT_FALSE(skin.Element(8).Visible());
    skin.SetBackground(kCmdBluePage);
    EXPECT_FALSE(skin.Element(6).Visible());
    // 4711 is not the id of a page: the call is ignored and the blue page set before it stays.
    skin.SetBackground(4711);
    EXPECT_EQ(skin.Background(), kCmdBluePage) << "other ids leave the background";
}

// One skin goes through the whole sequence, so the steps depend on each other: the state and the
// hot element left by one step are where the next begins.
TEST_F(SkinTest, MouseSequences) {
    WriteConfig(kConfig);
    LoadSkin();
    CSkinElement& close = skin.Element(0);

    // Press, leave, release outside: no command, the button ends Idle.
    Move(skin, window, 55, 25);
    EXPECT_EQ(close.State(), kStateHighlighted);
    EXPECT_TRUE(Button(skin, window, QEvent::MouseButtonPress, 55, 25));
    EXPECT_EQ(close.State(), kStatePressed);
    Move(skin, window, 5, 5);
    EXPECT_EQ(close.State(), kStateHighlighted) << "pressed but not under the mouse";
    // (10, 45) lies on animation button 0, which would become hot if the close button were not
    // still pressed.
    Move(skin, window, 10, 45);
    EXPECT_EQ(skin.Hot(), nullptr) << "no other element becomes hot while one is pressed";
    Move(skin, window, 55, 25);
    EXPECT_EQ(close.State(), kStatePressed) << "moving back shows it pressed";
    Move(skin, window, 5, 5);
    // The release is taken although no button lies at (5, 5), because it ends the press that the
    // skin took before.
    EXPECT_TRUE(Button(skin, window, QEvent::MouseButtonRelease, 5, 5));
    EXPECT_EQ(close.State(), kStateIdle);
    EXPECT_TRUE(window.commands.empty());

    // A click, and a double click counting as a second press.
    Move(skin, window, 55, 25);
    Button(skin, window, QEvent::MouseButtonPress, 55, 25);
    Button(skin, window, QEvent::MouseButtonRelease, 55, 25);
    // Qt delivers the second press of a double click as MouseButtonDblClick in place of a press.
    // If the skin did not count it as one, the release after it would send no second command.
    EXPECT_TRUE(Button(skin, window, QEvent::MouseButtonDblClick, 55, 25));
    Button(skin, window, QEvent::MouseButtonRelease, 55, 25);
    EXPECT_EQ(window.commands, (std::vector<int>{kCmdClose, kCmdClose}));
    EXPECT_EQ(close.State(), kStateHighlighted);

    // A press away from every button is not the skin's.
    Move(skin, window, 5, 5);
    EXPECT_FALSE(Button(skin, window, QEvent::MouseButtonPress, 5, 5));
}

TEST_F(SkinTest, APressIsTakenWithoutAMoveBeforeIt) {
    // The window can appear under a resting pointer, or the pointer enter it by a jump: the first
    // thing the skin learns is the press (or the entry).
    WriteConfig(kConfig);
    struct Case {
        const char* what;
        QEvent::Type first;
    };
    for (const Case& c :
         {Case{"press", QEvent::MouseButtonPress},
          Case{"double click", QEvent::MouseButtonDblClick}, Case{"entry", QEvent::Enter}}) {
        // A fresh skin for each case has seen no mouse event yet, so the first one it gets is the
        // one under test.
        CSkin skin;
        CommandWindow window;
        skin.ReadConfigurationFileIn(Folder(), "skin.cfg");
        skin.Create(nullptr, &window, 1.0, 1.0);
        window.Take(skin);
        if (c.first == QEvent::Enter) {
            QEnterEvent enter(QPointF(55, 25), QPointF(55, 25), QPointF(55, 25));
            skin.HandleMessage(&window, &enter);
            // The entry alone makes the button under the pointer hot, with no move event needed.
            EXPECT_EQ(skin.Hot(), &skin.Element(0)) << c.what;
            EXPECT_TRUE(Button(skin, window, QEvent::MouseButtonPress, 55, 25)) << c.what;
        } else {
            EXPECT_TRUE(Button(skin, window, c.first, 55, 25)) << c.what;
        }
        EXPECT_TRUE(Button(skin, window, QEvent::MouseButtonRelease, 55, 25)) << c.what;
        // Exactly one command: the press or double click and its release make a single click, and
        // entering adds none.
        EXPECT_EQ(window.commands, std::vector<int>{kCmdClose}) << c.what;
        // Off every button a press stays the window's (a drag).
        EXPECT_FALSE(Button(skin, window, QEvent::MouseButtonPress, 5, 5)) << c.what;
        EXPECT_EQ(skin.Hot(), nullptr) << c.what;
    }
}

TEST_F(SkinTest, TheCurrentPagesTabKeepsItsSelectedLookUnderTheMouse) {
    // Tabs whose pictures differ from the backgrounds (which draw the selected tab themselves).
    WritePicture(Path("tab_h.png"), 20, 10, qRgba(250, 250, 0, 255), false);
    WritePicture(Path("tab_p.png"), 20, 10, qRgba(90, 90, 90, 255), false);
    WriteConfig(std::string(kConfig) +
                "button_red: name = tab_h.png, offset = (10, 5);\n"
                "button_red_p: name = tab_p.png, offset = (10, 5);\n"
                "button_green: name = tab_h.png, offset = (40, 5);\n"
                "button_green_p: name = tab_p.png, offset = (40, 5);\n");
    LoadSkin();
    // Points inside the two tabs, which cover (10, 5) to (30, 15) and (40, 5) to (60, 15).
    const QPoint red(20, 10), green(50, 10);
    // What DrawButtons leaves at `at` on a transparent picture: 0 when it draws nothing there.
    const auto drawnAt = [&](QPoint at) {
        QImage image(skin.GetWidth(), skin.GetHeight(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        skin.DrawButtons(painter);
        // Painting ends before the pixel is read, so that what was drawn is complete in the image.
        painter.end();
        return image.pixel(at);
    };
    const QRgb hover = qRgba(250, 250, 0, 255), pressed = qRgba(90, 90, 90, 255);
    enum Act { kMove, kPress, kRelease };
    struct Case {
        const char* what;
        int page;
        Act act;
        QPoint at;
        QPoint probe;
        QRgb expected;
    };
    // The cases run in this order on one skin: the release in the fourth ends the press of the
    // third.
    const Case cases[] = {
        {"the red page's tab under the mouse", kCmdRedPage, kMove, red, red, 0},
        {"another page's tab under the mouse", kCmdRedPage, kMove, green, green, hover},
        {"the current tab pressed", kCmdRedPage, kPress, red, red, pressed},
        {"the current tab released over it", kCmdRedPage, kRelease, red, red, 0},
        {"the green page's tab under the mouse", kCmdGreenPage, kMove, green, green, 0},
        {"the red tab on the green page", kCmdGreenPage, kMove, red, red, hover},
    };
    for (const Case& c : cases) {
        skin.SetBackground(c.page);
        // The move comes first in each case, so the tab is under the mouse before the press or the
        // release arrives.
        Move(skin, window, c.at.x(), c.at.y());
        if (c.act != kMove)
            Button(skin, window,
                   c.act == kPress ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                   c.at.x(), c.at.y());
        EXPECT_EQ(drawnAt(c.probe), c.expected) << c.what;
    }
}

// The background is 100 x 80 with a transparent border of one pixel. That leaves x from 1 to 98
// and y from 1 to 78, a rectangle of 98 x 78 at (1, 1).
TEST_F(SkinTest, RegionHoldsOnlyOpaquePixels) {
    WriteConfig(kConfig);
    LoadSkin();
    const QRegion region = skin.CreateRegion();
    EXPECT_TRUE(region.contains(QPoint(1, 1)));
    EXPECT_TRUE(region.contains(QPoint(98, 78)));
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(99, 40)));
    EXPECT_EQ(region.boundingRect(), QRect(1, 1, 98, 78));
}

TEST_F(SkinTest, SetAnimImageReplacesOneStateKeepingPlaceAndSize) {
    WriteConfig(kConfig);
    LoadSkin();
    // Green replaces blue, and at 40 x 32 the new picture is twice the old size each way, so both
    // the exchange and the resampling to 20 x 16 can be seen.
    WritePicture(Path("script_idle.png"), 40, 32, qRgba(0, 255, 0, 255), false);
    const std::string path = Path("script_idle.png").toStdString();
    EXPECT_TRUE(skin.SetAnimImage(kStateIdle, kCmdAnimButton0, path));
    const SkinImage& idle = skin.Element(6).Image(kStateIdle);
    EXPECT_EQ(idle.bitmap.size(), QSize(20, 16)) << "resampled to the skin picture's size";
    EXPECT_EQ(idle.x, 5);
    EXPECT_EQ(qGreen(idle.bitmap.pixel(10, 8)), 255);
    EXPECT_FALSE(skin.SetAnimImage(kStateIdle, kCmdClose, path)) << "only animation buttons";
}

TEST_F(SkinTest, MissingPicturesAndEntries) {
    WriteConfig(
        "skin_red: name = nowhere.png, offset = (0, 0);\n"
        "button_x: name = x.png, offset = here;\n");
    // Neither the missing picture nor the unreadable offset makes loading throw: the elements that
    // can be built are still there.
    LoadSkin();
    EXPECT_EQ(skin.GetWidth(), 0) << "a missing red background gives a 0 x 0 skin";
    EXPECT_EQ(skin.Element(0).X(), 0) << "an unmatched offset counts as (0, 0)";
    EXPECT_EQ(skin.Element(0).Width(), 10);
    EXPECT_THROW(skin.ReadConfigurationFileIn(Folder(), "no-such.cfg"), CBadParam);
    // Nor one that never ends.
    const std::string endless = Folder() + "/endless.cfg";
    // Reading through this link never reaches an end of file, so ReadConfigurationFileIn has to
    // give up by itself. The test would hang otherwise.
    ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
    EXPECT_THROW(skin.ReadConfigurationFileIn(Folder(), "endless.cfg"), CBadParam);
    unlink(endless.c_str());
}

TEST_F(SkinTest, ConfigurationComesFromTheApplicationsSkinsFolder) {
    QTemporaryDir appdir;
    ASSERT_TRUE(QDir(appdir.path()).mkdir("skins"));
    const std::string skins = appdir.path().toStdString() + "/skins";
    std::ofstream(skins + "/skin.cfg") << "skin_red: name = red.png, offset = (0, 0);\n";
    WritePicture(QString::fromStdString(skins + "/red.png"), 30, 20, qRgba(1, 2, 3, 255));
    const std::string registry = dir.path().toStdString() + "/registry.ini";
    const char* previous = getenv("ZORVIK_MACHINE_REGISTRY");
    // The value is copied, since the setenv below may invalidate the pointer that getenv gave.
    const std::string saved = previous ? previous : "";

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the skin reads it.
    std::ofstream(registry) << "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" << appdir.path().toStdString()
                            << "\n";
    setenv("ZORVIK_MACHINE_REGISTRY", registry.c_str(), 1);
    CSkin skin;
    skin.ReadConfigurationFile("skin.cfg");
    QWidget window;
    skin.Create(nullptr, &window, 1.0, 1.0);
    // 30 is the width of the picture in the application's folder. The fixture's own red.png is 100
    // wide and would show that the wrong folder was read.
    EXPECT_EQ(skin.GetWidth(), 30);

    std::ofstream(registry, std::ios::trunc) << "[SOFTWARE\\Quenlo\\Zorvik]\n";
    CSkin without;
    EXPECT_THROW(without.ReadConfigurationFile("skin.cfg"), CWin32) << "no appdir";

    // The environment belongs to the whole process, so later tests need it as it was: the old
    // value again, or no variable at all.
    if (previous) {
        setenv("ZORVIK_MACHINE_REGISTRY", saved.c_str(), 1);
    } else {
        unsetenv("ZORVIK_MACHINE_REGISTRY");
    }
}

}  // namespace zorvik
