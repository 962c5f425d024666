// basic_anim's file-input functions through the real interpreter and a real engine, with the
// user's side played on the dialog object (its window has tests of its own in tests/mainwin):
// the callback's actions, the handles, what the rows return and raise, and the `.file_input.cfg`
// they read and write, a damaged one and one that cannot be written included.
#include <QDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/script/script_test_support.h"
#include "zorvik/script/basic_anim_dialog_support.h"
#include "zorvik/script/file_input.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace {

// Drives basic_anim's file-input calls from Python while the C++ side plays the window. Script
// calls run through a Python helper that turns a result or an OSError into a string, so both are
// compared the same way. The engine callback records each action with its dialog in one shared
// list; the tests take the dialog from there to choose a file, step the counters and set its
// position before the script reads or closes the handle. Closing writes the settings file, which
// the next dialog for the same script loads. The last test skips the script calls and checks how
// thrown C++ exceptions become Python errors.
constexpr const char* kOutcome = R"(
def outcome(call):
    try:
        return 'returned %r' % (call(),)
    except OSError as error:
        return 'OSError: %s' % error
)";

// Global because the callback that fills it captures nothing. Indexes follow the order of actions,
// opens and closes alike, so they drift from the handles: after three opens and one close, the
// dialog with handle 3 sits at index 4.
std::vector<std::pair<int, CRefPtr<CRefObject>>> g_actions;

class FileInputRows : public scripttest::ScriptHost {
protected:
    // The data folder must be set before a dialog opens, because the settings path is built from
    // it, and the Python helper must exist before the first Outcome call.
    void SetUp() override {
        ScriptHost::SetUp();
        g_actions.clear();
        qputenv("XDG_DATA_HOME", (folder.path() + "/data").toUtf8());
        ASSERT_TRUE(pytest::Run(kOutcome));
    }
    // Drops the recorded dialog references while the host is still up, so this list keeps none of
    // them alive past it.
    void TearDown() override {
        g_actions.clear();
        ScriptHost::TearDown();
    }
    // The counted pointer lets a test still inspect a dialog after the script has closed its
    // handle, as the CloseRequested checks do.
    EngineCallbacks Callbacks() override {
        EngineCallbacks callbacks;
        callbacks.fileInput = [](int action, CRefObject* dialog) {
            g_actions.emplace_back(action, CRefPtr<CRefObject>(dialog));
        };
        return callbacks;
    }
    // The lambda delays the call until the helper's try block is active, so a raised OSError is
    // caught there. The helper wraps the result in a one-element tuple; without that, Python's %
    // would spread the six values of readFileInputDialog over a single %r and raise a TypeError.
    std::string Outcome(const std::string& call) {
        return pytest::Eval("outcome(lambda: basic_anim." + call + ")");
    }
    std::filesystem::path Config(const std::string& script) const {
        return std::filesystem::path(folder.path().toStdString()) / "data" / "zorvik" / "scripts" /
               script / ".file_input.cfg";
    }
    std::string ReadConfig(const std::string& script) const {
        std::ifstream in(Config(script), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    void WriteConfig(const std::string& script, const std::string& content) const {
        std::filesystem::create_directories(Config(script).parent_path());
        std::ofstream(Config(script), std::ios::binary) << content;
    }
    // Takes a position in g_actions, not a handle. An index past the end or an object of another
    // type gives null.
    static CFileInput* Posted(size_t index) {
        return index < g_actions.size() ? dynamic_cast<CFileInput*>(g_actions[index].second.Get())
                                        : nullptr;
    }
};

TEST_F(FileInputRows, OpenReadAndCloseThroughTheCallbackAndTheSettingsFile) {
    EXPECT_EQ(Outcome("openFileInputDialog('Pictures', 'slides', 1, 1)"), "returned 0");
    EXPECT_EQ(Outcome("openFileInputDialog('Movie', 'movie', 0, 0)"), "returned 1");
    EXPECT_EQ(Outcome("openFileInputDialog('Other', 'other', 0, 7)"), "returned 2");
    ASSERT_EQ(g_actions.size(), 3u);
    CFileInput* slides = Posted(0);
    ASSERT_NE(slides, nullptr);
    EXPECT_EQ(g_actions[0].first, 1) << "open";
    EXPECT_EQ(slides->Title(), QStringLiteral("Pictures"));
    EXPECT_EQ(slides->DialogLayout(), CFileInput::Layout::Pictures);
    EXPECT_EQ(Posted(1)->DialogLayout(), CFileInput::Layout::Movie);
    EXPECT_EQ(Posted(2)->DialogLayout(), CFileInput::Layout::Movie) << "only mode 1 is pictures";
    // Reading works before any window exists. The values are the current file, the new-file flag,
    // the A and B counters, stretch and slideshow.
    EXPECT_EQ(Outcome("readFileInputDialog(0)"), "returned ('', 0, 0, 0, 0, 0)");

    // The user at work on the window's side.
    EXPECT_FALSE(slides->WindowMade()) << "the window exists now; the script has not closed it";
    slides->SetFileName(QStringLiteral("/home/u/Bilder/Straße.png"));
    slides->StepA(+1);
    slides->StepA(+1);
    // Three steps up and one down leave 3 - 1 = 2, so this counter is also tested going down.
    for (int step : {+1, +1, +1, -1}) {
        slides->StepB(step);
    }
    slides->SetStretch(true);
    slides->SetPosition({300, 200});
    EXPECT_EQ(Outcome("readFileInputDialog(0)"),
              "returned ('/home/u/Bilder/Straße.png', 1, 2, 2, 1, 0)");
    EXPECT_EQ(Outcome("readFileInputDialog(0)"),
              "returned ('/home/u/Bilder/Straße.png', 0, 2, 2, 1, 0)")
        << "the new-file flag is 1 once per choice";

    EXPECT_EQ(Outcome("closeFileInputDialog(0)"), "returned None");
    // The close is posted as a fourth action because WindowMade was called for this dialog; handle
    // 3 below has no window and posts none.
    ASSERT_EQ(g_actions.size(), 4u);
    EXPECT_EQ(g_actions[3].first, 2) << "close";
    EXPECT_EQ(g_actions[3].second.Get(), slides);
    EXPECT_TRUE(slides->CloseRequested());
    EXPECT_EQ(ReadConfig("slides"),
              "xpos: 300;\nypos: 200;\nstretch: 1;\nslideshow: 0;\n/home/u/Bilder/Straße.png\n");

    const std::string unknown = std::string("OSError: ") + kNoSuchFileDialog;
    // Handle 0 was just closed and 99 was never given out. 2**40 does not fit in 32 bits: cut down
    // it would become 0, and a failed conversion would raise something else, yet the text must be
    // the same.
    for (const char* call : {"readFileInputDialog(0)", "closeFileInputDialog(0)",
                             "readFileInputDialog(99)", "readFileInputDialog(2**40)"}) {
        EXPECT_EQ(Outcome(call), unknown) << call;
    }
    EXPECT_EQ(Outcome("readFileInputDialog(1)"), "returned ('', 0, 0, 0, 0, 0)")
        << "the other dialogs stay open";

    // The next dialog for the script starts from the file: the recent files, the switches, and
    // counters at 0.
    EXPECT_EQ(Outcome("openFileInputDialog('Pictures', 'slides', 1, 1)"), "returned 3")
        << "handles are never reused";
    EXPECT_EQ(Outcome("readFileInputDialog(3)"),
              "returned ('/home/u/Bilder/Straße.png', 0, 0, 0, 1, 0)");
    EXPECT_EQ(Posted(4)->State().left, 300);
    EXPECT_EQ(Outcome("closeFileInputDialog(3)"), "returned None");
    EXPECT_EQ(g_actions.size(), 5u) << "without a window there is nothing to close";
    EXPECT_TRUE(Posted(4)->CloseRequested());

    // Without keepFiles the file keeps four lines and the list starts empty.
    EXPECT_EQ(Outcome("openFileInputDialog('Pictures', 'slides', 0, 1)"), "returned 4");
    EXPECT_EQ(Outcome("readFileInputDialog(4)"), "returned ('', 0, 0, 0, 1, 0)");
    EXPECT_EQ(Outcome("closeFileInputDialog(4)"), "returned None");
    EXPECT_EQ(ReadConfig("slides"), "xpos: 300;\nypos: 200;\nstretch: 1;\nslideshow: 0;\n");
}

TEST_F(FileInputRows, DamagedAndUnwritableSettingsFiles) {
    // Junk with a key in its middle and no line breaks: read as far as it goes, written sound.
    WriteConfig("junk", std::string("\x01\xff\xfe garbage slideshow: 1 \0\x80", 28));
    EXPECT_EQ(Outcome("openFileInputDialog('Junk', 'junk', 1, 1)"), "returned 0");
    // The final 1 is the slideshow switch found inside the junk. There is no fourth line break, so
    // nothing counts as a recent file.
    EXPECT_EQ(Outcome("readFileInputDialog(0)"), "returned ('', 0, 0, 0, 0, 1)");
    EXPECT_EQ(Outcome("closeFileInputDialog(0)"), "returned None");
    EXPECT_EQ(ReadConfig("junk"), "xpos: 0;\nypos: 0;\nstretch: 0;\nslideshow: 1;\n");

    // A script name that is no folder name, and a folder where the file should be: the close
    // fails with its text, and the dialog is closed all the same.
    const std::string cannotOpen = "OSError: ERROR CFileInput::CloseWindow() Can not open File.";
    // Puts a non-empty folder at the path of the settings file itself, so it can be neither opened
    // as a file nor removed as an empty folder.
    std::filesystem::create_directories(Config("blocked") / "inside");
    for (const char* script : {"..", "blocked"}) {
        const std::string open = "openFileInputDialog('x', '" + std::string(script) + "', 1, 0)";
        // Cuts off the word and its space to leave the number. The junk dialog took handle 0, so
        // these two get 1 and 2.
        const std::string handle = Outcome(open).substr(std::string("returned ").size());
        // A settings file that cannot be read is no error for open or read; the dialog starts from
        // the defaults, and only the close reports the problem.
        EXPECT_EQ(Outcome("readFileInputDialog(" + handle + ")"), "returned ('', 0, 0, 0, 0, 0)")
            << script;
        EXPECT_EQ(Outcome("closeFileInputDialog(" + handle + ")"), cannotOpen) << script;
        EXPECT_EQ(Outcome("readFileInputDialog(" + handle + ")"),
                  std::string("OSError: ") + kNoSuchFileDialog)
            << script;
    }
}

// What a dialog operation raises for each kind of failure.
TEST_F(FileInputRows, FailuresWithoutTextOfTheirOwnRaiseTheDialogTexts) {
    struct Case {
        std::function<void()> fail;
        DialogFailureTexts texts;
        std::string raised;
    };
    // The kind of exception picks the text. CBadParam keeps its own message and CGLE becomes a
    // system error from its code, 13 here. Other standard exceptions get the operation's text, so
    // "inner" must not show up as the expected message, and a thrown int gets the variant for
    // unknown exceptions.
    const std::vector<Case> cases = {
        {[] { throw CBadParam("ERROR CFileInput::CloseWindow() Can not open File."); },
         kDialogCloseFailed, "ERROR CFileInput::CloseWindow() Can not open File."},
        {[] { throw std::runtime_error("inner"); }, kDialogOpenFailed,
         "Caught exception while opening a dialog window."},
        {[] { throw std::bad_alloc(); }, kDialogReadFailed,
         "Caught exception while reading a text buffer."},
        {[] { throw 7; }, kDialogOpenFailed,
         "Caught unkown exception while opening a dialog window."},
        {[] { throw 7; }, kDialogCloseFailed,
         "Caught unkown exception while closing a dialog window."},
        {[] { throw 7; }, kDialogReadFailed,
         "Caught unkown exception while reading a text buffer."},
        {[] { throw CGLE("ERROR x", 13); }, kDialogOpenFailed, "[Errno 13] Permission denied"},
    };
    for (const Case& c : cases) {
        // Each case throws inside the operation, so the null result must come from DialogOperation
        // catching it; an exception that got through would fail the test.
        PyObject* result = basic_anim::DialogOperation(c.texts, [&](CMovique&) -> PyObject* {
            c.fail();
            return nullptr;
        });
        EXPECT_EQ(result, nullptr);
        // Searches for the text instead of comparing the whole, which leaves room for an exception
        // type name around it.
        EXPECT_NE(FormatPythonError().find(c.raised), std::string::npos) << c.raised;
    }
}

}  // namespace

}  // namespace zorvik
