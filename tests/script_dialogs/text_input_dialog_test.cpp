// The text-input dialog as a script and its user meet it: the script opens it through basic_anim
// (the real interpreter, a real engine whose thread the test thread plays), the open message
// travels through the real main window, the user types and chooses in the real window (offscreen),
// and the script reads it back and closes it; its settings file is real.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "tests/python/python_test_support.h"
#include "tests/script/script_test_support.h"
#include "tests/support/test_application.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim.h"
#include "zorvik/script/installed_fonts.h"
#include "zorvik/script/python_world.h"
#include "zorvik/script/text_input.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/text_input_dialog.h"
#include "zorvik/ui/ui_callbacks.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The window of the dialog object, once the open message has been handled.
CTextInputWindow* WindowOf(const CRefObject* dialog) {
    // The script's open call only queues a message, so the events have to run before there is a
    // window to find. The result is null when the object has no window, for instance after the
    // user closed it, so callers test for null.
    QCoreApplication::processEvents();
    return qobject_cast<CTextInputWindow*>(CScriptDialogWindow::Find(dialog));
}

std::string StageDir() {
    // ZORVIK_STAGE_DIR must be set before the tests start, because a std::string cannot be built
    // from the null pointer that getenv returns for an unset variable.
    return std::getenv("ZORVIK_STAGE_DIR");
}

// The program's world module from the staged modules folder.
std::unique_ptr<IScriptWorld> MakeProgramWorld(CMovique& engine) {
    return std::make_unique<CPythonWorld>(&engine, StageDir() + "/modules", "world");
}

// Lets closed windows go.
void Settle() {
    QCoreApplication::processEvents();
    // Outside a running event loop processEvents leaves deleteLater requests pending, so they are
    // delivered here explicitly. The null receiver means the requests of all objects. Without this
    // step a closed window would still exist when a test looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Joins a real main window, interpreter and engine for one test, with the user's folders moved
// into a temporary home. The test thread runs both the script calls and the window events, so a
// queued message is handled only when a test processes events. Script calls go through Open, Read
// and Close as Python source, and Object reaches the same dialog from the C++ side.
class TextInputDialogTest : public testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(home.isValid());
        // Points the user folders into the temporary home, so that no test reads or writes the
        // settings of the person running it. Each folder carries the name of its variable, which
        // ScriptsFolder relies on.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, (home.path() + "/" + name).toUtf8());
        qputenv("ZORVIK_MACHINE_REGISTRY", qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini");
        LoadResourceDLL();
        ASSERT_TRUE(QDir().mkpath(ScriptsFolder()));
        window = CreateMainDialog();
        ui = std::make_unique<CUserInterface>(*window);
        ui->Initialise();

        pytest::StartInterpreter();
        ASSERT_TRUE(InitBasicAnimModule());
        // The engine reports into the failures stream, which is declared before it and so outlives
        // it. A test can print that text when a script did not do what was expected.
        engine =
            std::make_unique<CMovique>(&MakeProgramWorld, MainWindowEngineCallbacks(), failures);
        SetBasicAnimEngine(engine.get());
        ASSERT_TRUE(pytest::Run("import basic_anim"));
        fonts = InstalledFontFamilies();
        // Tests choose fonts[1] as a family from the list, so one installed font would not be
        // enough.
        ASSERT_GE(fonts.size(), 2) << "the machine's fonts";
    }
    void TearDown() override {
        // The module must let go of the engine before the engine is destroyed, otherwise it would
        // keep a dangling pointer into the next test.
        SetBasicAnimEngine(nullptr);
        engine.reset();
        // TearDown also runs after a failed ASSERT in SetUp, and then the interface may not have
        // been made yet.
        if (ui)
            ui->CleanUp();
        ui.reset();
        window.reset();
        // The windows still waiting for deletion go before the resources are freed.
        Settle();
        FreeResourceDLL();
    }
    QString ScriptsFolder() const { return home.path() + "/XDG_DATA_HOME/zorvik/scripts"; }
    QString ConfigPath(const QString& script) const {
        return ScriptsFolder() + "/" + script + "/.text_input.cfg";
    }
    std::string Config(const QString& script) const {
        QFile file(ConfigPath(script));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<none>";
    }

    // The script opens a dialog: its handle.
    std::string Open(const std::string& keeps, const std::string& font = "DejaVu Sans",
                     const std::string& script = "banner") {
        // The arguments are pasted into Python source between single quotes, so a font or script
        // name must not contain a quote or a backslash. After the font come style 0, size 12,
        // alignment 0 and black; keeps is the text of the six flags, the first of which is for the
        // typed text.
        return pytest::Eval("basic_anim.openTextInputDialog('Your banner', '" + script +
                            "', '', '" + font + "', 0, 12, 0, (0, 0, 0), " + keeps + ")");
    }
    std::string Read(const std::string& handle) {
        // Gives the Python repr of the tuple: text, font, style, size, alignment, colour. A line
        // break in the text therefore appears as a backslash and an n, and expected strings spell
        // it "\\n".
        return pytest::Eval("basic_anim.readTextInputDialog(" + handle + ")");
    }
    std::string Close(const std::string& handle) {
        return pytest::Eval("basic_anim.closeTextInputDialog(" + handle + ")");
    }
    CTextInput* Object(const std::string& handle) {
        // The pointer is borrowed from the engine's table. Closing the dialog drops the engine's
        // reference, so a test that needs the object afterwards must hold a CRefPtr. An unknown
        // handle makes at() throw.
        return dynamic_cast<CTextInput*>(
            engine->TextInputDialogs().at(static_cast<uint32_t>(std::stoul(handle))).Get());
    }
    std::string Quoted(const QString& text) const { return "'" + text.toStdString() + "'"; }

    QTemporaryDir home;
    std::unique_ptr<CMainWindow> window;
    std::unique_ptr<CUserInterface> ui;
    std::ostringstream failures;
    std::unique_ptr<CMovique> engine;
    QStringList fonts;
};

template <class Control>
Control& ControlOf(QWidget* window, int id) {
    // A missing control throws, so the test fails with the control's number instead of
    // dereferencing null.
    auto* control = FindControl<Control>(*window, id);
    if (!control)
        throw std::runtime_error("control missing: " + std::to_string(id));
    return *control;
}

// Answers the colour chooser as soon as it is open: picks `colour` and confirms.
void AnswerColourChooser(QColor colour) {
    // The chooser is modal and runs its own event loop inside the click that opens it, so the
    // answer has to come from a timer started before that click. It looks every 20 ms until a
    // colour dialog is the active modal widget.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, colour] {
        if (auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            // The timer is deleted later and not at once because this code runs inside its own
            // timeout signal.
            timer->deleteLater();
            chooser->setCurrentColor(colour);
            chooser->accept();
        }
    });
    timer->start();
}

TEST_F(TextInputDialogTest, WhatTheUserTypesAndChoosesIsWhatTheScriptReads) {
    const std::string handle = Open("1, 1, 1, 1, 1, 1");
    ASSERT_EQ(handle, "0");
    CTextInputWindow* dialog = WindowOf(Object(handle));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Your banner");

    // While the user works in the window the engine thread reads the object (one lock guards it).
    std::atomic<bool> reading{true};
    // This reference keeps the object alive beyond the script's close, so that its window and its
    // use count can still be checked then.
    CRefPtr<CTextInput> shared(Object(handle));
    std::thread reader([&] {
        while (reading.load())
            (void)shared->State();
    });

    auto& line = ControlOf<QLineEdit>(dialog, kIdTextInputLine);
    QTest::keyClicks(&line, "Hello");
    QTest::keyClick(&line, Qt::Key_Return);  // Enter takes the line, as the button does
    EXPECT_EQ(line.text(), "");
    // The semicolon and the comma are there on purpose: a semicolon ends the other values in the
    // settings file, and the text must still come back whole when the dialog is opened again.
    QTest::keyClicks(&line, "World; and, more");
    QTest::mouseClick(&ControlOf<QPushButton>(dialog, kIdTextInputTake), Qt::LeftButton);

    auto& font = ControlOf<QComboBox>(dialog, kIdTextInputFont);
    EXPECT_EQ(font.count(), fonts.size()) << "every installed family";
    font.setCurrentIndex(1);
    auto& style = ControlOf<QComboBox>(dialog, kIdTextInputStyle);
    ASSERT_EQ(style.count(), 6);
    QTest::keyClick(&style, Qt::Key_Down);  // Regular -> Bold
    auto& size = ControlOf<QComboBox>(dialog, kIdTextInputSize);
    QTest::keyClick(&size, Qt::Key_End);  // 36
    auto& alignment = ControlOf<QToolButton>(dialog, kIdTextInputAlignment);
    // Each click moves on by one alignment: 0 to 1, then 1 to 2, which is right.
    QTest::mouseClick(&alignment, Qt::LeftButton);
    QTest::mouseClick(&alignment, Qt::LeftButton);
    const QImage right = alignment.icon().pixmap(20, 16).toImage();
    // Images of different formats do not compare equal, so the bitmap is first converted to the
    // icon's format.
    EXPECT_EQ(right, LoadBitmap(kAlignRightBitmap).convertToFormat(right.format()));

    auto& colour = ControlOf<QPushButton>(dialog, kIdTextInputColour);
    AnswerColourChooser(QColor(200, 30, 90));
    QTest::mouseClick(&colour, Qt::LeftButton);
    const QImage swatch = colour.icon().pixmap(16, 16).toImage();
    EXPECT_EQ(swatch.size(), QSize(16, 16));
    // Two opposite corners show that the colour fills the swatch to its edges.
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(200, 30, 90));
    EXPECT_EQ(swatch.pixelColor(15, 15), QColor(200, 30, 90));

    reading = false;
    reader.join();
    EXPECT_EQ(Read(handle),
              "('Hello\\nWorld; and, more', " + Quoted(fonts[1]) + ", 1, 36, 2, (200, 30, 90))");

    // The script closes: the window goes, the choices are kept for the next dialog of the script.
    EXPECT_EQ(Close(handle), "None");
    Settle();
    EXPECT_EQ(CScriptDialogWindow::Find(shared.Get()), nullptr);
    EXPECT_EQ(shared->UseCount(), 1) << "only the test's reference is left";
    // The same script name leads to the same settings file, so the kept choices win over the
    // DejaVu Sans, size 12 and black that Open passes again.
    const std::string next = Open("1, 1, 1, 1, 1, 1");
    EXPECT_EQ(Read(next),
              "('Hello\\nWorld; and, more', " + Quoted(fonts[1]) + ", 1, 36, 2, (200, 30, 90))");
    CTextInputWindow* again = WindowOf(Object(next));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ControlOf<QLineEdit>(again, kIdTextInputLine).text(), "World; and, more")
        << "the edit shows the newest line";
    EXPECT_EQ(ControlOf<QComboBox>(again, kIdTextInputFont).currentText(), fonts[1]);
    EXPECT_EQ(ControlOf<QComboBox>(again, kIdTextInputSize).currentText(), "36");
    EXPECT_EQ(ControlOf<QComboBox>(again, kIdTextInputStyle).currentText(), "Bold");
}

TEST_F(TextInputDialogTest, KeyboardMovesThroughTheDialogAndEscapeOnlyHidesIt) {
    ui->ShowMain();
    // Qt gives keyboard focus only within an active window, so the focus checks below need both
    // windows to have really become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->Dialog())) << "the main window runs";
    const std::string handle = Open("0, 1, 1, 1, 1, 1");
    CTextInputWindow* dialog = WindowOf(Object(handle));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto& line = ControlOf<QLineEdit>(dialog, kIdTextInputLine);
    EXPECT_EQ(QApplication::focusWidget(), &line) << "the typing starts in the edit";
    // The Tab order beginning after the edit. It ends with the edit itself, which shows that the
    // focus wraps round, and leaves it there for the Escape key.
    const int order[] = {kIdTextInputTake,  kIdTextInputFont,      kIdTextInputSize,
                         kIdTextInputStyle, kIdTextInputAlignment, kIdTextInputColour,
                         kIdCancel,         kIdTextInputLine};
    for (int id : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), ControlName(id));
    }
    QTest::keyClick(&line, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << "hidden";
    EXPECT_EQ(WindowOf(Object(handle)), dialog) << "and kept until the script closes it";
    EXPECT_TRUE(window->Dialog().isVisible()) << "the main window runs on";
    // A QPointer turns null when its window is deleted, so the end of the window can be checked
    // without touching freed memory.
    QPointer<CTextInputWindow> hidden(dialog);
    EXPECT_EQ(Close(handle), "None");
    Settle();
    EXPECT_TRUE(hidden.isNull()) << "the script's close ends the hidden window";
}

TEST_F(TextInputDialogTest, WhatTheScriptDoesNotLetChangeIsDisabledAndNotKept) {
    const std::string handle = Open("0, 0, 0, 0, 0, 0");
    CTextInputWindow* dialog = WindowOf(Object(handle));
    ASSERT_NE(dialog, nullptr);
    for (int id : {kIdTextInputFont, kIdTextInputStyle, kIdTextInputSize}) {
        EXPECT_FALSE(ControlOf<QComboBox>(dialog, id).isEnabled()) << id;
        EXPECT_EQ(ControlOf<QComboBox>(dialog, id).count(), 0) << id;
    }
    EXPECT_FALSE(ControlOf<QToolButton>(dialog, kIdTextInputAlignment).isEnabled());
    EXPECT_FALSE(ControlOf<QPushButton>(dialog, kIdTextInputColour).isEnabled());
    EXPECT_TRUE(ControlOf<QLineEdit>(dialog, kIdTextInputLine).isEnabled()) << "text always";
    QTest::keyClicks(&ControlOf<QLineEdit>(dialog, kIdTextInputLine), "not kept");
    QTest::keyClick(&ControlOf<QLineEdit>(dialog, kIdTextInputLine), Qt::Key_Return);
    EXPECT_EQ(Close(handle), "None");
    const std::string config = Config("banner");
    EXPECT_EQ(config.find("font_name"), std::string::npos) << config;
    EXPECT_EQ(config.find("text_text"), std::string::npos) << config;
    // Searching backwards from position 0 can match only at the start. It also proves that the
    // file was written, since a missing file would pass the two checks above.
    EXPECT_EQ(config.rfind("xpos: ", 0), 0u) << config;
}

TEST_F(TextInputDialogTest, OpensAtTheCornerFirstThenWhereTheUserLeftIt) {
    const std::string first = Open("0, 0, 0, 0, 0, 0");
    CTextInputWindow* dialog = WindowOf(Object(first));
    ASSERT_NE(dialog, nullptr);
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame is compared, not the client area, so the title bar and borders must fit into the
    // work area as well.
    EXPECT_EQ(dialog->frameGeometry().bottomRight(), workArea.bottomRight());
    dialog->move(70, 90);  // the user drags it
    EXPECT_EQ(Close(first), "None");
    Settle();
    // The two entries are 10 characters each, 20 in all. Taking up to 24 also shows that nothing
    // follows them when no choice is kept.
    EXPECT_EQ(Config("banner").substr(0, 24), "xpos: 70;\nypos: 90;\n");
    const std::string second = Open("0, 0, 0, 0, 0, 0");
    CTextInputWindow* reopened = WindowOf(Object(second));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->pos(), QPoint(70, 90));
}

TEST_F(TextInputDialogTest, AScriptThatClosesAtOnceClosesTheWindowRightAfterItIsMade) {
    // Open and close in one go: the open message is still queued when the close comes.
    ASSERT_TRUE(
        pytest::Run("h = basic_anim.openTextInputDialog('t', 'banner', '', 'x', 0, 12, 0, "
                    "(0, 0, 0), 1, 0, 0, 0, 0, 0)\n"
                    "basic_anim.closeTextInputDialog(h)\n"));
    // No event has run yet, so there is no window to take a position from and 0, 0 is written. The
    // text entry appears although it is empty, because its flag is set.
    EXPECT_EQ(Config("banner"), "xpos: 0;\nypos: 0;\ntext_text: ") << "written at the close";
    bool shown = false;
    // Handling one message may post another, so several rounds run, and visibility is checked
    // after each so that even a brief appearance is caught.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<CTextInputWindow*>(widget) && widget->isVisible());
    }
    Settle();
    EXPECT_FALSE(shown);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<CTextInputWindow*>(widget), nullptr) << "made and gone";
}

TEST_F(TextInputDialogTest, ClosedByTheUserTheDialogKeepsItsStateForTheScript) {
    const std::string handle = Open("1, 0, 0, 0, 0, 0");
    CTextInputWindow* dialog = WindowOf(Object(handle));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(&ControlOf<QLineEdit>(dialog, kIdTextInputLine), "kept");
    QTest::keyClick(&ControlOf<QLineEdit>(dialog, kIdTextInputLine), Qt::Key_Return);
    auto& line = ControlOf<QLineEdit>(dialog, kIdTextInputLine);
    line.setText("pasted\nand more");  // a pasted text of two lines: the first is taken
    QTest::mouseClick(&ControlOf<QPushButton>(dialog, kIdTextInputTake), Qt::LeftButton);
    dialog->close();  // the close box
    Settle();
    EXPECT_EQ(WindowOf(Object(handle)), nullptr);
    // The object outlives its window, so the script can still read it. The font is the one the
    // script passed, as its box was disabled; DejaVu Sans has to be installed, or indexOf gives
    // -1.
    EXPECT_EQ(Read(handle), "('kept\\npasted', " + Quoted(fonts[fonts.indexOf("DejaVu Sans")]) +
                                ", 0, 12, 0, (0, 0, 0))");
    EXPECT_EQ(Close(handle), "None") << "nothing left to close; the file is written";
    // The file holds a real line break, unlike the escaped one in the repr above.
    EXPECT_NE(Config("banner").find("text_text: kept\npasted"), std::string::npos);
}

TEST_F(TextInputDialogTest, ADamagedSettingsFileOpensWithTheScriptsValuesAndIsWrittenSound) {
    ASSERT_TRUE(QDir().mkpath(ScriptsFolder() + "/banner"));
    {
        // The inner block closes the file before the script opens the dialog, so the whole content
        // is on disk by then.
        QFile file(ConfigPath("banner"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The entries fail in different ways: a word for a number, a name made of terminators,
        // size 13, alignment 7 where the choices run from 0 to 2, and a negative colour. The
        // script's own value is expected in place of each.
        file.write(
            "xpos: banana;\nfont_name: ;;;\nfont_size: 13;\ntext_alignment: 7;\n"
            "text_color: -5;\xff\xfe\x00garbage");
    }
    const std::string handle = Open("0, 1, 1, 1, 1, 1");
    EXPECT_EQ(Read(handle), "('', 'DejaVu Sans', 0, 12, 0, (0, 0, 0))") << "the script's values";
    CTextInputWindow* dialog = WindowOf(Object(handle));
    ASSERT_NE(dialog, nullptr);
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(dialog->frameGeometry().bottomRight(), workArea.bottomRight());
    EXPECT_EQ(Close(handle), "None");
    // The window is deleted only once events run, so its position can still be read after the
    // close and before Settle.
    const QPoint corner = dialog->pos();
    EXPECT_EQ(Config("banner"), "xpos: " + std::to_string(corner.x()) +
                                    ";\nypos: " + std::to_string(corner.y()) +
                                    ";\nfont_name: DejaVu Sans;\nfont_style: 0;\nfont_size: 12;\n"
                                    "text_alignment: 0;\ntext_color: 0;\n");
}

// The bundled banner through the program's world module: its first frame opens the window, what
// the user types shows on the following frames in the chosen colour and place, and stopping the
// animation closes the window and keeps the text.
TEST_F(TextInputDialogTest, TheBundledBannerShowsWhatTheUserTypes) {
    const std::string path = StageDir() + "/scripts/typed_banner/typed_banner.py";
    engine->LoadScript(path);
    uint32_t reader = 0;
    engine->AddReader(&reader);
    // The grey background has 128 in each channel, below the 180 that greenIn asks of green, so
    // only drawn text can be counted.
    scripttest::Frame frame(320, 240, 0x808080);
    ASSERT_NO_THROW(engine->Draw(frame.Args(reader)));
    ASSERT_EQ(engine->TextInputDialogs().size(), 1u) << failures.str();
    // Holds the object beyond the script's shutdown, so the lookup by its address stays meaningful
    // at the end.
    CRefPtr<CRefObject> object = engine->TextInputDialogs().begin()->second;
    CTextInputWindow* dialog = WindowOf(object.Get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Your banner");

    auto& line = ControlOf<QLineEdit>(dialog, kIdTextInputLine);
    QTest::keyClicks(&line, "HI THERE");
    QTest::keyClick(&line, Qt::Key_Return);
    QTest::mouseClick(&ControlOf<QToolButton>(dialog, kIdTextInputAlignment), Qt::LeftButton);
    AnswerColourChooser(QColor(0, 255, 0));
    QTest::mouseClick(&ControlOf<QPushButton>(dialog, kIdTextInputColour), Qt::LeftButton);
    for (int i = 0; i < 6; ++i)  // the banner looks at the window every five frames
        ASSERT_NO_THROW(engine->Draw(frame.Args(reader)));
    // Counts clearly green pixels in a rectangle whose upper bounds are excluded. Blue is the low
    // byte of a pixel, then green, then red. Blended edges of the letters may miss the limits, so
    // the check asks for more than 40 pixels and no exact number.
    const auto greenIn = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
        int n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint32_t bgr = frame.OutputAt(x, y);
                const int b = bgr & 0xFF, g = (bgr >> 8) & 0xFF, r = (bgr >> 16) & 0xFF;
                n += g > 180 && r < 90 && b < 90 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(greenIn(200, 320, 190, 240), 40) << "right-aligned at the bottom";
    // The left part and everything above row 180 must be free of text. The strips between these
    // areas and the counted corner are left unchecked, so small differences in font metrics do not
    // matter.
    EXPECT_EQ(greenIn(0, 120, 0, 240), 0);
    EXPECT_EQ(greenIn(0, 320, 0, 180), 0);

    engine->ShutdownScript(path);  // the user stops the animation
    Settle();
    EXPECT_EQ(CScriptDialogWindow::Find(object.Get()), nullptr) << "the window went";
    EXPECT_TRUE(engine->TextInputDialogs().empty());
    // The script runs from the stage folder, but its settings are written under its name in the
    // user's scripts folder.
    const std::string config = Config("typed_banner");
    // Green sits in the second byte of the stored number: 255 * 256 = 65280.
    EXPECT_NE(config.find("text_color: 65280;"), std::string::npos) << config;
    EXPECT_NE(config.find("text_text: HI THERE"), std::string::npos) << config;
    engine->RemoveReader(reader);
}

}  // namespace

}  // namespace zorvik
