// The staged zorvik as a real process: single instance per session, settings saved on SIGTERM,
// a silent end without its resource library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/child_process.h"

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

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        fs::create_directories(RuntimeDir());
        fs::permissions(RuntimeDir(), fs::perms::owner_all);
    }

    std::unique_ptr<CChildProcess> StartZorvik(const fs::path& registry = {},
                                               const fs::path& runtimeDir = {}) {
        const Environment environment = TestEnvironment({
            {"QT_QPA_PLATFORM", "offscreen"},
            {"XDG_RUNTIME_DIR", (runtimeDir.empty() ? RuntimeDir() : runtimeDir).string()},
            {"XDG_DATA_HOME", (Root() / "data").string()},
            {"XDG_CONFIG_HOME", (Root() / "config").string()},
            {"ZORVIK_MACHINE_REGISTRY",
             (registry.empty() ? StageDir() / "registry.ini" : registry).string()},
        });
        return std::make_unique<CChildProcess>((StageDir() / "zorvik").string(), environment);
    }

    // Started and past its single-instance check (its signal handlers come before that).
    std::unique_ptr<CChildProcess> StartRunningZorvik() {
        auto zorvik = StartZorvik();
        EXPECT_TRUE(zorvik->WaitUntilHolds((RuntimeDir() / kLockName).string(), kPatience));
        return zorvik;
    }

private:
    QTemporaryDir m_root;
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
    "script = (3, \"/home/ann/anims/bubbles/bubbles.py\")\nscript = (7, \"with blank/a.py\")\n"
    "debug_controls = 1\n";

std::string Settings(const char* zoom, const char* effects) {
    std::string text = kFullSettings;
    for (auto [key, value] : {std::pair{"%ZOOM%", zoom}, std::pair{"%FX%", effects}}) {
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
    WriteFile(SettingsFile(), GetParam().before);
    auto zorvik = StartRunningZorvik();
    zorvik->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(zorvik->WaitForExit(kPatience)));
    EXPECT_EQ(ReadFile(SettingsFile()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsOnSigterm,
    testing::Values(
        // Effects are saved off, the zoom level comes back into 0..2, the rest as read.
        SettingsCase{"full", Settings("5", "1"), Settings("2", "0")},
        SettingsCase{"negative_zoom", Settings("-1", "0"), Settings("2", "0")},
        // No file: the start values are written.
        SettingsCase{"none", "",
                     "tips_show = 1\ntip_index = 0\nface_tracking = 0\nzoom_level = 1\n"
                     "show_face_location = 0\nnoise_filter = 0\nsolarize = 0\ninverse = 0\n"
                     "edge_detection = 0\nauto_popup = 1\nfirst_run = 1\n"}),
    CaseName);

TEST_F(ProgramTest, SecondInstanceEndsAndLeavesTheFirstAndItsSettingsAlone) {
    const std::string settings = Settings("1", "1");
    WriteFile(SettingsFile(), settings);
    auto first = StartRunningZorvik();
    const auto writtenAt = fs::last_write_time(SettingsFile());

    // The second copy shows its "already running" message; the test ends it like a session
    // end would, since nobody is there to press OK.
    auto second = StartZorvik();
    ASSERT_TRUE(second->WaitUntilCatches(SIGTERM, kPatience));
    second->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(second->WaitForExit(kPatience)));

    EXPECT_TRUE(first->Running());
    EXPECT_EQ(ReadFile(SettingsFile()), settings);
    EXPECT_EQ(fs::last_write_time(SettingsFile()), writtenAt);

    first->Signal(SIGTERM);
    EXPECT_TRUE(ExitedCleanly(first->WaitForExit(kPatience)));
    EXPECT_EQ(ReadFile(SettingsFile()), Settings("1", "0"));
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
}

}  // namespace
