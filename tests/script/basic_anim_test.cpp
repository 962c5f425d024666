// The module basic_anim through the real interpreter and a real engine: its table, the texts it
// raises, the script dialogs and the Flash movies of a machine without a Flash Player, and the
// mapping of its arguments onto the engine's drawing.
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/ui_task.h"
#include "resources/resource_dll.h"
#include "tests/script/script_test_support.h"
#include "zorvik/engine/draw/blue_screen.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/draw/text_item.h"
#include "zorvik/script/basic_anim_capsules.h"
#include "zorvik/script/text_input.h"

namespace zorvik {

namespace {

using scripttest::Frame;

// Python helper: what a call raises, as "<type>: <text>", or "returned <repr>".
constexpr const char* kOutcome = R"(
def outcome(call):
    try:
        return 'returned %r' % (call(),)
    except OSError as error:
        return 'OSError: %s' % error
    except Exception as error:
        return 'other %s: %s' % (type(error).__name__, error)
class Item: pass
item = Item()
)";

// Adds the Python helper outcome() to the script host. SetUp runs the helper's code again for each
// test, so `item` is a new object each time and nothing recorded for an earlier test's item is met
// by accident.
class BasicAnim : public scripttest::ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        ASSERT_TRUE(pytest::Run(kOutcome));
    }
    // The lambda delays the call until outcome() is inside its try block; evaluated directly, an
    // exception would escape the helper. `call` is pasted in as Python source, so its strings need
    // Python quoting.
    std::string Outcome(const std::string& call) {
        return pytest::Eval("outcome(lambda: basic_anim." + call + ")");
    }
    // Begins a draw step on `frame` without a world, as the engine does before the world draws.
    void BeginFrame(Frame& f) {
        // A failed assertion here leaves just this helper, not the test that called it. Tests pair
        // this with EndCanvas when they are done with the frame.
        ASSERT_TRUE(BeginCanvas(engine->Canvas(), f.format, f.picture.data(), f.info.bufferRect));
    }
};

TEST_F(BasicAnim, TableInOrderWithItsDocstrings) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"loadImage", "Load images of the anim item."},
        {"createSnapAnimItem", "Create a snap anim item."},
        {"unloadImage", "Release images of the anim item."},
        {"releaseSnapAnimItem", "Release bitmap of the snap anim item."},
        {"scaleBuffer", "Scale buffer."},
        {"getImgSize", "Inquire an image size."},
        {"checkStringSize", "Check size of a string."},
        {"calcMatrix", "Calc the transform matrix of an anim item."},
        {"drawImgAnimItem", "Draw image item on buffer."},
        {"drawBufferAnimItem", "Draw buffer item on buffer."},
        {"drawSnapAnimItem", "Draw snap item on buffer."},
        {"drawTextAnimItem", "Draw text item on buffer."},
        {"isFaceTrackingActive", "Check if face tracking is active."},
        {"getFastFaceLocation", "Get fast face location (black rect)."},
        {"getSlowFaceLocation", "Get slow face location (blue rect)."},
        {"getCalculatedZoom", "Get calculated zoom (red rect)."},
        {"getBufferRect", "Get buffer rect."},
        {"myTrace", "Log a trace message."},
        {"message_box", "Display message box."},
        {"message_box_localized", "Display message box by identifiers."},
        {"openTextInputDialog", "Open a dialog window."},
        {"closeTextInputDialog", "Close a dialog window."},
        {"readTextInputDialog", "Read the text buffer of a dialog window."},
        {"openFileInputDialog", "Open a dialog window."},
        {"closeFileInputDialog", "Close a dialog window."},
        {"readFileInputDialog", "Read the file name from a dialog window."},
        {"get_pic_orientation_pickle", "Get picture orientation pickled map."},
        {"set_pic_orientation_pickle", "Set picture orientation pickled map."},
        {"loadFlash", "Load a Flash movie."},
        {"unloadFlash", "Unload a Flash movie."},
        {"callFlashFunction", "Call a function of a Flash movie."},
        {"drawFlashAnimItem", "Draw Flash on buffer."},
        {"createBlueScreen", "Create a bluescreen."},
        {"drawBSAnimItem", "Draw bluescreen animItem on buffer."},
        {"nowplaying", "Return now playing data."},
    };
    // The names are collected in table order and compared with the module's dictionary, which
    // keeps insertion order. A function that is missing, added or moved therefore fails the test,
    // even if its docstring is right.
    std::string names;
    for (const auto& [name, doc] : table) {
        names += (names.empty() ? "" : ",") + name;
        EXPECT_EQ(pytest::Eval("basic_anim." + name + ".__doc__"), doc) << name;
    }
    // Names with two leading underscores, such as __doc__ and __name__, are put there by Python
    // and are left out.
    EXPECT_EQ(pytest::Eval("','.join(n for n in vars(basic_anim) if not n.startswith('__'))"),
              names);
    EXPECT_EQ(pytest::Eval("basic_anim.__doc__"), "None");
}

// `raised` is written out in full because the prefix is not simply the function's name:
// releaseSnapAnimItem reports as "SnapAnimItem", and message_box as "_basic_anim_message_box()".
struct RaiseCase {
    const char* call;
    const char* raised;
};

TEST_F(BasicAnim, WrongArgumentsRaiseWindowsErrorWithTheFunctionsText) {
    // The calls fail in different ways: too few arguments, a wrong type, bytes in place of str, or
    // a tuple of the wrong length. Some differ from a valid call in one place: calcMatrix(item,
    // ...) has the full fifteen arguments, but its first is neither None nor a matrix.
    // message_box_localized(65535, 1) passes two integers and is still refused with the same text.
    const std::vector<RaiseCase> cases = {
        {"loadImage()", "loadImage: Bad Arguments."},
        {"loadImage(1, item)", "loadImage: Bad Arguments."},
        {"createSnapAnimItem((0, 0, 1), 1.0, 1.0, 0)", "createSnapAnimItem: Bad Arguments."},
        {"unloadImage('a')", "unloadImage: Bad Arguments."},
        {"releaseSnapAnimItem()", "SnapAnimItem: Bad Arguments."},
        {"scaleBuffer((0, 0, 320, 240))", "scaleBuffer: Bad Arguments."},
        {"getImgSize(3)", "getImgSize: Bad Arguments."},
        {"checkStringSize('a', 'Sans')", "checkStringSize: Bad Arguments."},
        {"calcMatrix(None, 0)", "calcMatrix: Bad Arguments."},
        {"calcMatrix(item, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0)",
         "calcMatrix: Bad Arguments."},
        {"drawImgAnimItem('a', 100, 0, 0, 0, 'no matrix', item)",
         "drawImgAnimItem: Bad Arguments."},
        {"drawBufferAnimItem((0, 0, 1, 1), 100, 0, 0, 0)", "drawBufferAnimItem: Bad Arguments."},
        {"drawSnapAnimItem(0, 100, 0, 0, None)", "drawSnapAnimItem: Bad Arguments."},
        {"drawTextAnimItem('a')", "drawTextAnimItem: Bad Arguments."},
        {"myTrace()", "myTrace: Bad Arguments."},
        {"message_box('caption')", "_basic_anim_message_box(): Bad Arguments."},
        {"message_box(b'caption', 'text')", "_basic_anim_message_box(): Bad Arguments."},
        {"message_box_localized(1)", "_basic_anim_message_box_localized(): Bad Arguments."},
        {"message_box_localized(65535, 1)", "_basic_anim_message_box_localized(): Bad Arguments."},
        {"openTextInputDialog('t', 's', 'x', 'f', 0, 12, 0, (1, 2, 3))",
         "openTextInputDialog: Bad Arguments."},
        {"openTextInputDialog('t', 's', 'x', b'f', 0, 12, 0, (1, 2, 3), 0, 0, 0, 0, 0, 0)",
         "openTextInputDialog: Bad Arguments."},
        {"closeTextInputDialog('x')", "closeTextInputDialog: Bad Arguments."},
        {"readTextInputDialog()", "readTextInputDialog: Bad Arguments."},
        {"openFileInputDialog('t', 's', 0)", "openFileInputDialog: Bad Arguments."},
        {"closeFileInputDialog()", "closeFileInputDialog: Bad Arguments."},
        {"readFileInputDialog(None)", "readFileInputDialog: Bad Arguments."},
        {"set_pic_orientation_pickle()",
         "_basic_anim_set_pic_orientation_pickle(): Bad Arguments."},
        {"loadFlash('movie.swf')", "loadFlash: Bad Arguments."},
        {"loadFlash(b'movie.swf', item)", "loadFlash: Bad Arguments."},
        {"unloadFlash('movie.swf')", "unloadFlash: Bad Arguments."},
        {"callFlashFunction('movie.swf', item, 5)", "callFlashFunction: Bad Arguments."},
        {"drawFlashAnimItem('movie.swf', 100, 0, 0, None)", "drawFlashAnimItem: Bad Arguments."},
        {"createBlueScreen()", "createBlueScreen: Bad Arguments."},
        {"drawBSAnimItem(None, 100, 0, 0, None)", "drawBSAnimItem: Bad Arguments."},
    };
    for (const RaiseCase& c : cases) {
        // outcome() writes "OSError: " for that type and its subclasses and "other ..." for the
        // rest, so this checks the exception's type together with its text.
        EXPECT_EQ(Outcome(c.call), std::string("OSError: ") + c.raised) << c.call;
    }
}

// The action and the dialog of each callback, in order; action 1 asks for a window and 2 asks it
// to close. The pointers are plain ones and keep no dialog alive, so use them while the engine
// still holds the dialog.
std::vector<std::pair<int, CRefObject*>> g_textInputCalls;

// The text-input functions on the engine, with a text-input callback that only records its calls
// (the window's side is tested with real widgets in tests/script_dialogs) and the user data
// folder in the test's folder.
class BasicAnimTextInput : public BasicAnim {
protected:
    // The application has to exist before the font families are read. It is static, as are argc
    // and argv, because QGuiApplication keeps using them for as long as it lives. The data folder
    // is set before the engine's own set-up runs, and the recorded calls are cleared because the
    // global outlives a test.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "script_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication application(argc, argv);  // the installed fonts
        setenv("XDG_DATA_HOME", folder.path().toUtf8().constData(), 1);
        g_textInputCalls.clear();
        BasicAnim::SetUp();
        fonts = QFontDatabase::families();
        // The tests use Font(0) as the fallback and Font(1) as a choice that can be told from it.
        ASSERT_GE(fonts.size(), 2);
    }
    EngineCallbacks Callbacks() override {
        EngineCallbacks callbacks;
        callbacks.textInput = [](int action, CRefObject* dialog) {
            g_textInputCalls.emplace_back(action, dialog);
        };
        return callbacks;
    }
    // openTextInputDialog with these values; returns what it returned or raised.
    std::string Open(const std::string& script, const std::string& font, long long style, int size,
                     int alignment, const std::string& keeps) {
        // `keeps` is the source text of the six trailing flags, e.g. "1, 0, 0, 0, 0, 0". The
        // colour is fixed at (10, 20, 30), so reading that back shows that the script's own colour
        // is in use. The font name goes between single quotes unescaped.
        return Outcome("openTextInputDialog('Banner', '" + script + "', 'spare', '" + font + "', " +
                       std::to_string(style) + ", " + std::to_string(size) + ", " +
                       std::to_string(alignment) + ", (10, 20, 30), " + keeps + ")");
    }
    std::string Font(int index) const { return fonts[index].toStdString(); }
    // In the order the dialog counts them: the tests rely on SetFontIndex(1) choosing Font(1).
    QStringList fonts;
};

TEST_F(BasicAnimTextInput, OpenReadCloseWithTheScriptsValues) {
    const std::string font = Font(1);
    EXPECT_EQ(Open("banner", font, 2, 14, 1, "0, 0, 0, 0, 0, 0"), "returned 0");
    // None of these values is on offer, yet opening succeeds, and the fallbacks show up when the
    // dialog is read. Size 13 becomes 8 although 12 and 14 are both accepted, so a size is matched
    // exactly and not rounded to a neighbour.
    EXPECT_EQ(Open("banner", "No Such Font", 4294967295, 13, 3, "0, 0, 0, 0, 0, 0"), "returned 1")
        << "handles count up";
    ASSERT_EQ(g_textInputCalls.size(), 2u);
    EXPECT_EQ(g_textInputCalls[0].first, 1) << "the window is asked for";
    // The callback received the very object that the engine keeps under handle 0, not a copy.
    EXPECT_EQ(engine->TextInputDialogs().at(0).Get(), g_textInputCalls[0].second);

    EXPECT_EQ(Outcome("readTextInputDialog(0)"),
              "returned ('', '" + font + "', 2, 14, 1, (10, 20, 30))");
    EXPECT_EQ(Outcome("readTextInputDialog(1)"),
              "returned ('', '" + Font(0) + "', 0, 8, 0, (10, 20, 30))")
        << "an unknown font, size, style or alignment gives the first entry";

    // 4294967296 is 2^32. Cut to 32 bits it would be 0, a handle that is open at this point, and
    // the read would wrongly succeed.
    EXPECT_EQ(Outcome("readTextInputDialog(4294967296)"),
              "OSError: readTextInputDialog: No dialog with this handle.")
        << "no wrap-around onto handle 0";

    // The dialog's window exists once the user interface has made it: closing asks it to close.
    auto* dialog = dynamic_cast<CScriptDialog*>(g_textInputCalls[0].second);
    ASSERT_NE(dialog, nullptr);
    // Stands in for the user interface reporting its window. Dialog 1 gets no such report, which
    // is what makes the two closes below differ.
    dialog->WindowMade();
    EXPECT_EQ(Outcome("closeTextInputDialog(0)"), "returned None");
    ASSERT_EQ(g_textInputCalls.size(), 3u);
    // Calls 0 and 1 were the two openings; the third carries action 2 and the same object as the
    // first opening.
    EXPECT_EQ(g_textInputCalls[2], std::make_pair(2, static_cast<CRefObject*>(dialog)));
    EXPECT_EQ(Outcome("closeTextInputDialog(1)"), "returned None");
    EXPECT_EQ(g_textInputCalls.size(), 3u) << "no window yet: it closes once made";
    EXPECT_TRUE(engine->TextInputDialogs().empty());

    // Handles 0 and 1 were closed above and 7 was never given out; they are refused with the same
    // text.
    for (const char* call :
         {"readTextInputDialog(0)", "closeTextInputDialog(1)", "readTextInputDialog(7)"}) {
        // Takes the function's name from the call, the part before the parenthesis, because the
        // error text begins with it.
        const std::string name = std::string(call).substr(0, std::string(call).find('('));
        EXPECT_EQ(Outcome(call), "OSError: " + name + ": No dialog with this handle.") << call;
    }
    // No dialog is open now, yet the next handle is 2: handles come from a counter, not from the
    // number of open dialogs.
    EXPECT_EQ(Open("banner", font, 0, 12, 0, "0, 0, 0, 0, 0, 0"), "returned 2")
        << "a handle is never given twice";
}

TEST_F(BasicAnimTextInput, KeptChoicesComeBackForTheSameScript) {
    ASSERT_EQ(Open("banner", Font(0), 0, 12, 0, "1, 1, 1, 1, 1, 1"), "returned 0");
    // The concrete class is needed here to do what the window's controls would do.
    auto* dialog = dynamic_cast<CTextInput*>(engine->TextInputDialogs().at(0).Get());
    ASSERT_NE(dialog, nullptr);
    // What the user does in the window.
    dialog->AppendLine(QStringLiteral("Hello; world, \u00e9"));
    dialog->AppendLine(QStringLiteral("Second line"));
    dialog->SetFontIndex(1);
    dialog->SetStyle(3);
    // An index into the list of sizes, not a size: entry 13 reads back as 36.
    dialog->SetSizeIndex(13);
    dialog->NextAlignment();
    // Red is in the lowest byte, so 0x0000FF reads back as (255, 0, 0).
    dialog->SetColour(0x0000FF);
    // The position is not part of what readTextInputDialog returns; it is checked through
    // Position() at the end.
    dialog->SetPosition({120, 80});
    // What repr() prints for the tuple: the two lines are joined by a line feed, shown as
    // backslash and n. The first line holds a semicolon, which also ends the entries of the
    // settings file, and a non-ASCII letter, so both must survive being written and read again.
    const std::string kept =
        "('Hello; world, \xc3\xa9\\nSecond line', '" + Font(1) + "', 3, 36, 1, (255, 0, 0))";
    EXPECT_EQ(Outcome("readTextInputDialog(0)"), "returned " + kept);
    // Closing writes the choices to the settings file of the script "banner". The next dialog with
    // that script name starts from them, so this close must come before the openings below.
    EXPECT_EQ(Outcome("closeTextInputDialog(0)"), "returned None");

    // Every choice kept: all come back. None kept: the script's values, and the text starts empty.
    ASSERT_EQ(Open("banner", Font(0), 0, 12, 2, "1, 1, 1, 1, 1, 1"), "returned 1");
    // The script passed Font(0), size 12 and alignment 2 this time, but with the flags set the
    // kept font, size 36 and alignment 1 win.
    EXPECT_EQ(Outcome("readTextInputDialog(1)"), "returned " + kept);
    // With the flags at zero the script's values hold, although the settings file still has the
    // others.
    ASSERT_EQ(Open("banner", Font(0), 0, 12, 2, "0, 0, 0, 0, 0, 0"), "returned 2");
    EXPECT_EQ(Outcome("readTextInputDialog(2)"),
              "returned ('', '" + Font(0) + "', 0, 12, 2, (10, 20, 30))");
    auto* other = dynamic_cast<CTextInput*>(engine->TextInputDialogs().at(2).Get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Position(), QPoint(120, 80)) << "the place always comes back";
}

TEST_F(BasicAnimTextInput, ASettingsFileThatCannotBeWrittenIsTheScriptsError) {
    ASSERT_EQ(Open("banner", Font(0), 0, 12, 0, "1, 0, 0, 0, 0, 0"), "returned 0");
    // The settings file's place is taken by a folder.
    ASSERT_TRUE(QDir(folder.path()).mkpath("zorvik/scripts/banner/.text_input.cfg/x"));
    // mkpath made a folder named .text_input.cfg, so opening that path as a file for writing
    // fails, and the failure reaches the script from the close call.
    EXPECT_EQ(Outcome("closeTextInputDialog(0)"),
              "OSError: ERROR CTextInput::CloseWindow() Can not open File.");
    EXPECT_TRUE(engine->TextInputDialogs().empty()) << "the dialog is closed all the same";

    // A script name that would lead out of the user scripts folder is refused the same way.
    ASSERT_EQ(Open("../outside", Font(0), 0, 12, 0, "1, 0, 0, 0, 0, 0"), "returned 1");
    EXPECT_EQ(Outcome("closeTextInputDialog(1)"),
              "OSError: ERROR CTextInput::CloseWindow() Can not open File.");
    // "../outside" taken from zorvik/scripts would be zorvik/outside, so this is where a folder
    // would have appeared.
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "/zorvik/outside"));
}

TEST_F(BasicAnimTextInput, ArgumentsOfTheWrongKindAreRefused) {
    // In turn: a title given as bytes, a colour of two values, and five trailing flags where six
    // are needed.
    for (const char* call :
         {"openTextInputDialog(b't', 's', 'x', 'f', 0, 12, 0, (1, 2, 3), 0, 0, 0, 0, 0, 0)",
          "openTextInputDialog('t', 's', 'x', 'f', 0, 12, 0, (1, 2), 0, 0, 0, 0, 0, 0)",
          "openTextInputDialog('t', 's', 'x', 'f', 0, 12, 0, (1, 2, 3), 0, 0, 0, 0, 0)"}) {
        EXPECT_EQ(Outcome(call), "OSError: openTextInputDialog: Bad Arguments.") << call;
    }
    // The arguments are refused before a dialog is announced, so no window was asked for.
    EXPECT_TRUE(g_textInputCalls.empty());
}

// No session bus and no display here: no player reports anything. The real players are asked in
// tests/media.
TEST_F(BasicAnim, NowPlayingIgnoresItsArgumentsAndIsEmptyWithoutPlayers) {
    // D-Bus clients may fall back to the bus socket in XDG_RUNTIME_DIR when no address is set, so
    // both variables have to go.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("DISPLAY");
    for (const char* call : {"nowplaying()", "nowplaying(1, 'ignored')"}) {
        EXPECT_EQ(Outcome(call), "returned ''") << call;
    }
}

TEST_F(BasicAnim, WithoutAnEngineEveryFunctionRaisesWindowsError) {
    // Detaches the module from the engine, while the fixture's engine object still exists.
    SetBasicAnimEngine(nullptr);
    // The arguments are of the right kind, so the error can come from the missing engine alone.
    // nowplaying() is refused too, although it accepts whatever it is given.
    for (const char* call :
         {"getBufferRect()", "myTrace('x')", "loadImage('a.png', item)", "nowplaying()"}) {
        EXPECT_EQ(Outcome(call), "OSError: basic_anim: the engine is not running.") << call;
    }
}

// Globals, because the callbacks below capture nothing and the tests read the results after the
// calls.
int g_installFlashCalls = 0;
std::vector<std::string> g_messages;

class BasicAnimCallbacks : public BasicAnim {
protected:
    // Resets the records where the callbacks are handed out, so a new engine starts with a count
    // of zero and no messages. Subclasses that add callbacks should build on this result, as
    // BasicAnimNoFlash does.
    EngineCallbacks Callbacks() override {
        g_installFlashCalls = 0;
        g_messages.clear();
        EngineCallbacks callbacks;
        callbacks.installFlash = [] { ++g_installFlashCalls; };
        // Both strings are copied at once, because the test looks at them after the call has
        // returned and the pointers belong to the caller.
        callbacks.showMessage = [](const char* caption, const char* text) {
            g_messages.push_back(std::string(caption) + "|" + text);
        };
        return callbacks;
    }
};

// A player whose component reports a version: 0 (missing) or one below 8.0. It must never be
// asked for anything but its version.
template <int32_t version>
class CPlayerOfVersion : public IMovieHost {
public:
    int32_t Version() const override { return version; }
    void Create(int, int) override { ADD_FAILURE() << "created"; }
    void Resize(int, int) override { ADD_FAILURE() << "resized"; }
    void LoadMovie(const std::string&) override { ADD_FAILURE() << "loaded"; }
    QImage Grab() override {
        ADD_FAILURE() << "grabbed";
        return {};
    }
    // Records the failure but still answers, so that a caller waiting for the answer can go on and
    // the test can end.
    void CallFunction(const std::string&, MovieCallAnswer answered) override {
        ADD_FAILURE() << "called";
        answered("<string>x</string>");
    }
};
// The version is a template argument because the factory takes no parameters: each instance is a
// plain function whose address can be listed as a test parameter.
template <int32_t version>
std::unique_ptr<IMovieHost> MakePlayerOfVersion() {
    return std::make_unique<CPlayerOfVersion<version>>();
}

// No Flash Player at all, no component, and a component below version 8.0 behave alike. The test
// thread is the user-interface thread too: UI tasks run at once.
class BasicAnimNoFlash : public BasicAnimCallbacks,
                         public testing::WithParamInterface<MovieHostFactory> {
protected:
    // The poster is installed before the engine starts and removed after it has stopped, so a UI
    // task posted during either step still has somewhere to run. Running the work inside the
    // poster means that a task is finished when the posting call returns.
    void SetUp() override {
        SetUiTaskPoster([](std::function<void()> work) { work(); });
        BasicAnimCallbacks::SetUp();
    }
    void TearDown() override {
        BasicAnimCallbacks::TearDown();
        SetUiTaskPoster({});
    }
    EngineCallbacks Callbacks() override {
        EngineCallbacks callbacks = BasicAnimCallbacks::Callbacks();
        // For the first parameter this is a null factory, which stands for a machine with no
        // player at all.
        callbacks.makeMovieHost = GetParam();
        return callbacks;
    }
};

// 0x7FFFF has 7 in its upper sixteen bits and the lower sixteen all set, so it is the last value
// before 0x80000, version 8.0. The names are chosen by index and must stay in the order of the
// values.
INSTANTIATE_TEST_SUITE_P(Players, BasicAnimNoFlash,
                         testing::Values(nullptr, &MakePlayerOfVersion<0>,
                                         &MakePlayerOfVersion<0x7FFFF>),
                         [](const testing::TestParamInfo<MovieHostFactory>& player) {
                             return std::string(player.index == 0   ? "NoFlashPlayer"
                                                : player.index == 1 ? "NoComponent"
                                                                    : "Version7");
                         });

TEST_P(BasicAnimNoFlash, FlashWithoutPlayerRecordsTheMovieAndAsksForTheInstallation) {
    EXPECT_EQ(Outcome("loadFlash('movie.swf', item)"), "OSError: Error while loading Flash.")
        << "no frame drawn yet: the movie has no size";
    Frame frame(32, 24, 0x336699);
    BeginFrame(frame);
    // Gives the output its picture, and with it the size that the first loadFlash lacked.
    ASSERT_EQ(Outcome("scaleBuffer((0, 0, 320, 240), 0)"), "returned None");
    EXPECT_EQ(Outcome("loadFlash('movie.swf', item)"), "returned None");
    EXPECT_EQ(g_installFlashCalls, 1);
    // Another file name with the same item adds no movie and does not ask for the installation
    // again, as the two counts below show.
    EXPECT_EQ(Outcome("loadFlash('other.swf', item)"), "returned None") << "same item: kept";
    EXPECT_EQ(g_installFlashCalls, 1);
    EXPECT_EQ(engine->FlashMovies().Count(), 1u);

    // copy() fixes the pixels as they are now, to compare with the output after the draw call.
    const QImage before = OutputPicture(engine->Canvas()).copy();
    EXPECT_EQ(Outcome("drawFlashAnimItem('movie.swf', 100, 0, 0, None, item)"), "returned None");
    EXPECT_EQ(engine->Canvas().output, before) << "a movie without a player draws nothing";
    // Here the movie is found but has no player to call. With a new Item() the same file name is
    // not found at all, and the error is a different one.
    EXPECT_EQ(Outcome("callFlashFunction('movie.swf', item, '<invoke name=\"f\"/>')"),
              "OSError: Error while calling function in Flash.");
    EXPECT_EQ(Outcome("callFlashFunction('movie.swf', Item(), '<invoke/>')"),
              "OSError: Flash to be called has not been found in map.");
    EXPECT_EQ(Outcome("unloadFlash('movie.swf', item)"), "returned None");
    // Once the movie is unloaded, releasing it again and drawing it both fail, each with its own
    // text.
    EXPECT_EQ(Outcome("unloadFlash('movie.swf', item)"),
              "OSError: Flash to be released has not been found in map.");
    EXPECT_EQ(Outcome("drawFlashAnimItem('movie.swf', 100, 0, 0, None, item)"),
              "OSError: ERROR CMovique::draw_flashAnimItem() Flash to draw was not found.");
    EndCanvas(engine->Canvas());
}

TEST_F(BasicAnimCallbacks, MessageBoxReachesTheShowMessageCallbackAndReturnsAtOnce) {
    // The doubled backslash leaves the escape for Python to read. The callback then receives the
    // letter as UTF-8, the bytes c3 a9.
    EXPECT_EQ(Outcome("message_box('Caption \\u00e9', 'Text')"), "returned None");
    EXPECT_EQ(Outcome("myTrace('x')"), "returned None");
    // One message after two calls: myTrace does not go through the message callback.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Caption \xc3\xa9|Text");
}

TEST_F(BasicAnimCallbacks, LocalizedMessageBoxTakesItsTextsFromTheResourceLibrary) {
    // ZORVIK_STAGE_DIR must be set, since a std::string cannot be built from a null pointer.
    const std::string registry = std::string(std::getenv("ZORVIK_STAGE_DIR")) + "/registry.ini";
    setenv("ZORVIK_MACHINE_REGISTRY", registry.c_str(), 1);
    LoadResourceDLL();
    EXPECT_EQ(Outcome("message_box_localized(134, 135)"), "returned None");
    // Freed before the checks, so that a failing assertion does not leave the library loaded for
    // later tests.
    FreeResourceDLL();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0],
              "Zorvik|Zorvik is already running.\nLook for its icon in the "
              "notification area.");
}

TEST_F(BasicAnim, MatricesAndKeyersAreOpaqueValues) {
    Frame frame(32, 24);
    BeginFrame(frame);
    // `child` is made with m as its parent, so the later draw uses a matrix built on another one.
    ASSERT_TRUE(
        pytest::Run("m = basic_anim.calcMatrix(None, 10, 0, 0, 8, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0)\n"
                    "child = basic_anim.calcMatrix(m, 1, 0, 0, 8, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0)\n"
                    "keyer = basic_anim.createBlueScreen(30)\n"));
    EXPECT_EQ(pytest::Eval("type(m).__name__, type(keyer).__name__"), "('PyCapsule', 'PyCapsule')");
    // Both values have the Python type PyCapsule, so the type cannot tell them apart; the module
    // has to check which kind of capsule it was given.
    EXPECT_EQ(Outcome("drawBSAnimItem(m, 100, 0, 0, m)"), "OSError: drawBSAnimItem: Bad Arguments.")
        << "a matrix is no keyer";
    ASSERT_EQ(Outcome("scaleBuffer((0, 0, 320, 240), 0)"), "returned None");
    EXPECT_EQ(Outcome("drawBSAnimItem(keyer, 100, 0, 0, child)"), "returned None");
    // Dropping the last reference runs the destructors (AddressSanitizer checks the frees).
    ASSERT_TRUE(pytest::Run("del m, child, keyer"));
    // Comes after the Python objects are gone, so their destructors run while the frame is still
    // open.
    EndCanvas(engine->Canvas());
}

struct DrawCase {
    const char* what;
    // As the cases show, 1 puts the item on a black output, while with 0 and 2 the frame's grey
    // lies beneath it.
    int blank;
    // A percentage; 250 gives the same result as full opacity.
    int alpha;
    uint32_t expected;  // output pixel in the middle of the picture item
};

// The frame is grey (0x808080); a red 8 x 8 picture is drawn at (0, 0) in script coordinates on a
// 320 x 240 frame, after scaleBuffer with `blank`.
TEST_F(BasicAnim, PictureItemsGetAlphaAndBlankInTheirOrder) {
    // The picture covers pixels 0 to 7 both ways, so the pixel read at (4, 4) lies well inside it,
    // away from its edges.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(0xffff0000u);
    ASSERT_TRUE(red.save(QString::fromStdString(Path("red.png"))));
    const std::vector<DrawCase> cases = {
        {"opaque over the zoomed frame", 2, 250, 0xff0000},
        {"invisible", 2, 0, 0x808080},
        {"invisible on a black output", 1, 0, 0x000000},
        {"half", 0, 50, 0xc04040},
    };
    for (const DrawCase& c : cases) {
        // A fresh frame for each case keeps what the previous one drew out of the result.
        Frame frame(320, 240, 0x808080);
        BeginFrame(frame);
        const std::string code =
            "basic_anim.scaleBuffer((0, 0, 320, 240), " + std::to_string(c.blank) +
            ")\n"
            "basic_anim.loadImage(" +
            pytest::Quote(Path("red.png")) +
            ", item)\n"
            "basic_anim.drawImgAnimItem(" +
            pytest::Quote(Path("red.png")) + ", " + std::to_string(c.alpha) +
            ", 0, 0, 0, basic_anim.calcMatrix(None, 0, 0, 0, 8, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0), "
            "item)\n";
        // The message is evaluated when the assertion fails, and FormatPythonError then takes the
        // error that Run left pending.
        ASSERT_TRUE(pytest::Run(code)) << c.what << ": " << FormatPythonError();
        const QRgb pixel = engine->Canvas().output.pixel(4, 4) & 0xffffffu;
        // Allows for rounding. In the "half" case red is (255 + 128) / 2 = 191.5 against an
        // expected 0xc0 = 192, and green and blue are 128 / 2 = 64 = 0x40.
        const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        EXPECT_TRUE(near(qRed(pixel), (c.expected >> 16) & 0xff) &&
                    near(qGreen(pixel), (c.expected >> 8) & 0xff) &&
                    near(qBlue(pixel), c.expected & 0xff))
            << c.what << ": got " << std::hex << pixel;
        EndCanvas(engine->Canvas());
    }
}

// Every argument reaches the engine in its place: the module's calls give the same matrix, the
// same measured box and the same pixels as the engine's operations called with those values.
TEST_F(BasicAnim, ArgumentsReachTheEngineInTheirOrder) {
    static int argc = 1;
    static char name[] = "script_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);  // text needs the font database

    // Neighbouring arguments differ, so swapping two of them would hand the engine other values.
    // The shears 0.25 and 0.5 are exact in binary, which lets the matrices be compared with ==
    // after passing through Python.
    ASSERT_TRUE(pytest::Run(
        "m = basic_anim.calcMatrix(None, 11, 12, 1, 30, 40, 2, 3, 0.25, 0.5, 33, 5, 6, 1, 0)"));
    ItemMatrixArgs item;
    item.tx = 11, item.ty = 12, item.centre = 1, item.w = 30, item.h = 40, item.sx = 2, item.sy = 3,
    item.shearX = 0.25f, item.shearY = 0.5f, item.angle = 33, item.cx = 5, item.cy = 6,
    item.flipH = 1, item.flipV = 0;
    const QTransform expected = calcMatrix(nullptr, item);
    // The dictionary lends its reference, so nothing is released here; m stays alive in __main__
    // while the matrix is compared.
    const QTransform* made =
        basic_anim::MatrixOf(PyApi().PyDict_GetItemString(pytest::MainDict(), "m"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, expected);

    Frame frame(320, 240, 0x404040);
    BeginFrame(frame);
    ASSERT_TRUE(pytest::Run("basic_anim.scaleBuffer((0, 0, 320, 240), 0)"));
    // The picture before any text, needed again below so that both drawings start from the same
    // pixels.
    const QImage start = OutputPicture(engine->Canvas()).copy();
    TextItemArgs text;
    text.text = "Zorvik \xe2\x98\x85 text";
    text.fontName = "DejaVu Sans";
    text.size = 18, text.style = 2, text.hAlign = 1, text.vAlign = 2, text.trimming = 3;
    text.width = 90, text.height = 50;
    TextPaint paint;
    paint.red = 250, paint.green = 200, paint.blue = 10, paint.alpha = 80, paint.shadow = 1;
    const std::string args = "('Zorvik \\u2605 text', 'DejaVu Sans', 18, 2, 1, 2, 3, 90, 50)";
    EXPECT_EQ(
        pytest::Eval("tuple(round(v, 3) for v in basic_anim.checkStringSize" + args + ")"), [&] {
            // to_string keeps six decimals, while the module returns the full values. Rounding
            // both to three decimals in Python removes that difference and gives both sides the
            // same notation.
            const QRectF box = checkStringSize(engine->Canvas(), text);
            return pytest::Eval("tuple(round(v, 3) for v in (" + std::to_string(box.x()) + ", " +
                                std::to_string(box.y()) + ", " + std::to_string(box.width()) +
                                ", " + std::to_string(box.height()) + "))");
        }());
    ASSERT_TRUE(pytest::Run(
        "basic_anim.drawTextAnimItem('Zorvik \\u2605 text', 'DejaVu Sans', 18, (250, 200, 10), 2, "
        "1, "
        "2, 3, 90, 50, 80, 0, 7, basic_anim.calcMatrix(None, 40, 30, 0, 90, 50, 1, 1, 0, 0, 0, 0, "
        "0, 0, 0), 1)"));
    const QImage throughPython = OutputPicture(engine->Canvas()).copy();
    // Without this check, the comparison at the end would also pass if neither way drew a thing.
    ASSERT_NE(throughPython, start) << "the text was drawn";
    // Takes the first text off again; drawn on top of it, the half-transparent text would give
    // other pixels.
    engine->Canvas().output = start;
    // The fields not set here keep their defaults, which have to match the scale of 1 and the
    // zeros in the Python call.
    ItemMatrixArgs at;
    at.tx = 40, at.ty = 30, at.w = 90, at.h = 50;
    QTransform matrix = calcMatrix(nullptr, at);
    drawTextAnimItem(engine->Canvas(), text, paint, matrix);
    EXPECT_EQ(engine->Canvas().output, throughPython);
    EndCanvas(engine->Canvas());
}

// The keyer's picture is measured in frame pixels: on a 640 x 480 frame the identity matrix still
// puts what stands in front of the background where it is in the frame.
TEST_F(BasicAnim, KeyedPictureCoversTheFrameAtEverySize) {
    Frame frame(640, 480, 0x203040);
    // One complete draw step: it begins the frame again from the current picture, lays down a
    // black output and draws the keyed picture. Where the keyer leaves the background out, the
    // output therefore stays 0.
    const auto step = [&] {
        BeginFrame(frame);
        return pytest::Run(
            "basic_anim.scaleBuffer((0, 0, 320, 240), 1)\n"
            "basic_anim.drawBSAnimItem(keyer, 100, 0, 0, basic_anim.calcMatrix(None, 0, 0, 0, "
            "320, 240, 1, 1, 0, 0, 0, 0, 0, 0, 0))\n");
    };
    BeginFrame(frame);
    // Created while a frame is open; the keyer stays in __main__ and is used by each later step.
    ASSERT_TRUE(pytest::Run("keyer = basic_anim.createBlueScreen(10)"));
    // The picture does not change during these three steps, so the keyer takes it as the
    // background.
    for (int learning = 0; learning < 3; ++learning) {
        ASSERT_TRUE(step());
    }
    // Something white enters at the bottom right of the frame, pixels (600..640, 440..480).
    for (uint32_t y = 440; y < 480; ++y) {
        for (uint32_t x = 600; x < 640; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                // Writes the three colour bytes of the pixel straight into the frame's memory,
                // which the next step begins from.
                frame.picture[PixelOffset(frame.format, x, y, k)] = 0xff;
            }
        }
    }
    ASSERT_TRUE(step()) << FormatPythonError();
    const QImage& output = OutputPicture(engine->Canvas());
    // The middle of the white square.
    EXPECT_EQ(output.pixel(620, 460) & 0xffffffu, 0xffffffu) << "in place";
    // Drawn at half size, the square at (600..640, 440..480) would land on (300..320, 220..240),
    // and this pixel would be white.
    EXPECT_EQ(output.pixel(300, 220) & 0xffffffu, 0u) << "the learned background is left out";
    EndCanvas(engine->Canvas());
}

TEST_F(BasicAnim, PictureOrientationStoreKeepsOneText) {
    setenv("XDG_DATA_HOME", folder.path().toUtf8().constData(), 1);
    ASSERT_TRUE(QDir(folder.path()).mkpath("zorvik"));  // the user data folder
    EXPECT_EQ(Outcome("get_pic_orientation_pickle()"), "returned None") << "nothing stored yet";
    // The text has line feeds and single quotes, escaped once for C++ and once for Python, so they
    // must come back from the store unchanged. The expected repr() uses double quotes because the
    // text itself contains single ones.
    EXPECT_EQ(Outcome("set_pic_orientation_pickle('(dp0\\nS\\'a.jpg\\'\\np1\\nI90\\ns.')"),
              "returned None");
    EXPECT_EQ(Outcome("get_pic_orientation_pickle('ignored')"),
              "returned \"(dp0\\nS'a.jpg'\\np1\\nI90\\ns.\"");
    // Overwrites the store with a byte, 0xff, that does not occur in UTF-8. Reading must then
    // raise an error, and not return None as it does when nothing is stored.
    std::ofstream(Path("zorvik/picture_orientation.db"), std::ios::binary) << "\xff\xfe broken";
    EXPECT_EQ(Outcome("get_pic_orientation_pickle()"),
              "OSError: Caught exception while reading a text buffer.");
}

}  // namespace

}  // namespace zorvik
