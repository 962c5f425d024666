// The staged zorvik as a real process: single instance per session, settings saved on SIGTERM,
// a failure that ends the start told on standard error, a quiet end without its resource library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/app/child_process.h"

namespace zorvik {

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr seconds kPatience(90);
constexpr char kLockName[] = "velmora-{09355995-DBA6-423d-A39A-33446076DBAE}";

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Whether `line` is one of the lines of `text` (Qt's platform plugins write lines of their own).
bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);)
        if (each == line)
            return true;
    return false;
}

bool ExitedCleanly(std::optional<int> status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// One user session: its own runtime, data and configuration folders.
class ProgramTest : public testing::Test {
protected:
    fs::path Root() const { return m_root.path().toStdString(); }
    fs::path RuntimeDir() const { return Root() / "runtime"; }
    fs::path DataDir() const { return Root() / "data" / "zorvik"; }
    fs::path SettingsFile() const { return DataDir() / "settings.txt"; }
    fs::path StageDir() const { return std::getenv("ZORVIK_STAGE_DIR"); }
    // The application folder of the test: the staged one, but with two animations of its own,
    // so that the saved animation slots are known.
    fs::path AppDir() const { return Root() / "app"; }
    fs::path AppRegistry() const { return Root() / "app-registry.ini"; }
    // A settings text with its application folder filled in.
    std::string WithApp(std::string text) const {
        for (size_t at; (at = text.find("%APP%")) != std::string::npos;) {
            text.replace(at, 5, AppDir().string());
        }
        return text;
    }

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        fs::create_directories(RuntimeDir());
        fs::permissions(RuntimeDir(), fs::perms::owner_all);
        fs::create_directories(AppDir());
        for (const auto& entry : fs::directory_iterator(StageDir())) {
            const std::string name = entry.path().filename().string();
            if (name != "scripts" && name != "registry.ini") {
                fs::create_symlink(entry.path(), AppDir() / name);
            }
        }
        WriteFile(AppDir() / "scripts" / "bubbles" / "script.cfg", "script: name = bubbles.py;\n");
        WriteFile(AppDir() / "scripts" / "with blank" / "script.cfg", "script: name = a.py;\n");
        WriteFile(AppRegistry(), "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + AppDir().string() + "\n");
    }

    // The standard error of the copy started last (each copy writes a file of its own).
    fs::path ErrorFile() const { return Root() / ("stderr-" + std::to_string(m_starts) + ".txt"); }
    std::string Errors() const { return ReadFile(ErrorFile()); }

    std::unique_ptr<CChildProcess> StartZorvik(const fs::path& registry = {},
                                               const fs::path& runtimeDir = {}) {
        const Environment environment = TestEnvironment({
            {"QT_QPA_PLATFORM", "offscreen"},
            {"XDG_RUNTIME_DIR", (runtimeDir.empty() ? RuntimeDir() : runtimeDir).string()},
            {"XDG_DATA_HOME", (Root() / "data").string()},
            {"XDG_CONFIG_HOME", (Root() / "config").string()},
            {"ZORVIK_MACHINE_REGISTRY", (registry.empty() ? AppRegistry() : registry).string()},
        });
        ++m_starts;
        return std::make_unique<CChildProcess>((StageDir() / "zorvik").string(), environment,
                                               std::vector<std::string>{}, ErrorFile().string());
    }

    // Started and past its single-instance check (its signal handlers come before that).
    std::unique_ptr<CChildProcess> StartRunningZorvik() {
        auto zorvik = StartZorvik();
        EXPECT_TRUE(zorvik->WaitUntilHolds((RuntimeDir() / kLockName).string(), kPatience));
        return zorvik;
    }

private:
    QTemporaryDir m_root;
    int m_starts = 0;
};

struct SettingsCase {
    const char* name;
    std::string before;  // settings.txt when the program starts
    std::string after;   // settings.txt after SIGTERM
};

const std::string kFullSettings =
    "tips_show = 0\ntip_index = 2\nface_tracking = 1\nzoom_level = %ZOOM%\n"
    "show_face_location = 1\nnoise_filter = 1\nsolarize = %FX%\ninverse = %FX%\n"
    "edge_detection = %FX%\nauto_popup = 0\nfirst_run = 0\n"
    "script = (%AGE0%, \"%APP%/scripts/bubbles/bubbles.py\")\n"
    "script = (%AGE1%, \"%APP%/scripts/with blank/a.py\")\n"
    "debug_controls = 1\n";

// Without a notification area (as here) the window shows at start, which assigns the slots: the
// saved ages come back normalised to 0 and 1, keeping their order.
std::string Settings(const char* zoom, const char* effects, bool asSaved = false) {
    std::string text = kFullSettings;
    for (auto [key, value] :
         {std::pair{"%ZOOM%", zoom}, std::pair{"%FX%", effects},
          std::pair{"%AGE0%", asSaved ? "0" : "3"}, std::pair{"%AGE1%", asSaved ? "1" : "7"}}) {
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, std::string(key).size(), value);
    }
    return text;
}

std::string CaseName(const testing::TestParamInfo<SettingsCase>& param) {
    return param.param.name;
}

class SettingsOnSigterm : public ProgramTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsOnSigterm, AreWrittenBackAsTheFileFormatSays) {
    WriteFile(SettingsFile(), WithApp(GetParam().before));
    auto zorvik = StartRunningZorvik();
    zorvik->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
    EXPECT_EQ(ReadFile(SettingsFile()), WithApp(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsOnSigterm,
    testing::Values(
        // Effects are saved off, the zoom level comes back into 0..2, the rest as read.
        SettingsCase{"full", Settings("5", "1"), Settings("2", "0", true)},
        SettingsCase{"negative_zoom", Settings("-1", "0"), Settings("2", "0", true)},
        // No file: the start values are written, with the slots filled from the animations in
        // folder order (the first gets the older age).
        SettingsCase{"none", "",
                     "tips_show = 1\ntip_index = 0\nface_tracking = 0\nzoom_level = 1\n"
                     "show_face_location = 0\nnoise_filter = 0\nsolarize = 0\ninverse = 0\n"
                     "edge_detection = 0\nauto_popup = 1\nfirst_run = 1\n"
                     "script = (1, \"%APP%/scripts/bubbles/bubbles.py\")\n"
                     "script = (0, \"%APP%/scripts/with blank/a.py\")\n"}),
    CaseName);

// settings.txt kept elsewhere through a symbolic link (a dotfiles folder), with a mode of its own:
// the program writes the link's target, which keeps its mode, and the link stays a link.
TEST_F(ProgramTest, SettingsBehindALinkAreWrittenThroughItKeepingTheirMode) {
    const fs::path kept = Root() / "dotfiles" / "zorvik-settings.txt";
    WriteFile(kept, WithApp(Settings("1", "1")));
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(DataDir());
    fs::create_symlink(kept, SettingsFile());
    auto zorvik = StartRunningZorvik();
    zorvik->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
    EXPECT_TRUE(fs::is_symlink(SettingsFile()));
    EXPECT_EQ(ReadFile(kept), WithApp(Settings("1", "0", true)));
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProgramTest, SecondInstanceEndsAndLeavesTheFirstAndItsSettingsAlone) {
    const std::string settings = WithApp(Settings("1", "1"));
    WriteFile(SettingsFile(), settings);
    auto first = StartRunningZorvik();
    const auto writtenAt = fs::last_write_time(SettingsFile());

    // Without a display nobody could answer a message box: the second copy says on standard
    // error that the program runs (strings 134 and 135) and ends by itself.
    auto second = StartZorvik();
    EXPECT_TRUE(ExitedCleanly(second->WaitForExit(kPatience)));
    EXPECT_TRUE(HasLine(
        Errors(), "Zorvik: Zorvik is already running. Look for its icon in the notification area."))
        << Errors();

    EXPECT_TRUE(first->Running());
    EXPECT_EQ(ReadFile(SettingsFile()), settings);
    EXPECT_EQ(fs::last_write_time(SettingsFile()), writtenAt);

    first->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(first->WaitForExit(kPatience)));
    EXPECT_EQ(ReadFile(SettingsFile()), WithApp(Settings("1", "0", true)));
}

TEST_F(ProgramTest, CopiesInTwoSessionsRunSideBySide) {
    const fs::path otherSession = Root() / "other runtime";
    fs::create_directories(otherSession);
    fs::permissions(otherSession, fs::perms::owner_all);
    auto first = StartRunningZorvik();
    auto second = StartZorvik({}, otherSession);
    EXPECT_TRUE(second->WaitUntilHolds((otherSession / kLockName).string(), kPatience));
    for (CChildProcess* zorvik : {first.get(), second.get()}) {
        zorvik->Signal(SIGTERM);
        EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
    }
}

// Without a notification area (as here) the window is shown during the start; what fails then
// ends the run through the shut-down, says why, and leaves nothing that blocks the next start.
TEST_F(ProgramTest, FailureWhileTheWindowIsFirstShownEndsTheRunAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::string detail;  // the failure's own text, after ours
    };
    const Case cases[] = {
        {"no skin.cfg",
         [&] {
             fs::remove(AppDir() / "skins");
             fs::create_directories(AppDir() / "skins");
         },
         "ERROR ReadFileToStringW() Can not open File."},
        {"the user's scripts folder is a file",
         [&] { WriteFile(DataDir() / "scripts", "not a folder"); },
         "WalkFolderFailed FindFirstFile()."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DataDir());
        c.breakIt();
        auto zorvik = StartZorvik();
        EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
        EXPECT_TRUE(
            HasLine(Errors(), "zorvik: Zorvik has to close because of an error: " + c.detail))
            << Errors();
    }
    // The lock went with the failed run.
    fs::remove_all(DataDir());
    fs::remove(AppDir() / "skins");
    fs::create_symlink(StageDir() / "skins", AppDir() / "skins");
    auto zorvik = StartRunningZorvik();
    zorvik->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
}

TEST_F(ProgramTest, WithoutResourceLibraryEndsAtOnceWithoutTouchingAnything) {
    const fs::path emptyAppDir = Root() / "empty appdir";
    fs::create_directories(emptyAppDir);
    const fs::path registry = Root() / "registry.ini";
    WriteFile(registry, "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + emptyAppDir.string() + "\n");

    auto zorvik = StartZorvik(registry);
    EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
    // It ended before its first step that leaves a trace: no user folders, no lock file.
    EXPECT_FALSE(fs::exists(DataDir()));
    EXPECT_FALSE(fs::exists(RuntimeDir() / kLockName));
    // Without the string table only the failure's own text can be given.
    EXPECT_TRUE(HasLine(Errors(), "zorvik: LoadResourceDLLFailed to load resources.dll."))
        << Errors();
}

}  // namespace

}  // namespace zorvik
