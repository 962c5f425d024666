// Opening a *.zorvik file starts the installer: the staged shared-mime-info type and desktop
// entry as the desktop's own tools (gio, desktop-file-validate) read them, and what
// `cmake --install` puts below share/.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/common/temp_folder.h"
#include "tests/packs/pack_test_support.h"

namespace zorvik {

namespace {

using namespace packtest;

const fs::path kStageShare = ZORVIK_STAGE_SHARE;

// Runs a shell command; its standard output and error, or "<failed>" with them.
std::string Shell(const TempFolder& temp, const std::string& command,
                  const Environment& environment = {}) {
    const fs::path output = temp.Path() / "output.txt";
    // The redirection is appended to the command text, so it covers a single command; in "a; b" it
    // would catch only b's output. Each call overwrites the same output.txt.
    CChildProcess shell("/bin/sh", TestEnvironment(environment),
                        {"-c", command + " > '" + output.string() + "' 2>&1"});
    const std::optional<int> status = shell.WaitForExit(std::chrono::seconds(120));
    const std::string text = ReadAll(output);
    // A timeout, a signal and a nonzero exit status all end in the same "<failed> " prefix, with
    // whatever the command had printed behind it. Callers therefore need only one search to detect
    // failure.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 ? text : "<failed> " + text;
}

// The shell's own `command -v` ends with a nonzero status when the tool is not on the PATH, which
// Shell turns into the marker searched for here.
bool HaveTool(const TempFolder& temp, const char* tool) {
    return Shell(temp, std::string("command -v ") + tool).find("<failed>") == std::string::npos;
}

TEST(DesktopIntegration, AStagedPackIsAZorvikPackThatTheInstallerOpens) {
    TempFolder temp;
    if (!HaveTool(temp, "gio")) {
        GTEST_SKIP() << "gio (libglib2.0-bin, scripts/deps.sh) is not installed";
    }
    // The content is plain text, so the pack type has to come from the file's name.
    const fs::path pack = temp.Write("Downloads/wave.zorvik", "not looked at");
    // The staged share folder comes before the system's, which is still needed for the basic
    // types. The data and config homes point into the temporary folder, so that associations of
    // the user running the tests cannot decide the result.
    const Environment desktop = {{"XDG_DATA_DIRS", kStageShare.string() + ":/usr/share"},
                                 {"XDG_DATA_HOME", (temp.Path() / "data").string()},
                                 {"XDG_CONFIG_HOME", (temp.Path() / "config").string()}};
    EXPECT_NE(Shell(temp, "gio info -a standard::content-type '" + pack.string() + "'", desktop)
                  .find("standard::content-type: application/x-zorvik-pack"),
              std::string::npos);
    EXPECT_NE(Shell(temp, "gio mime application/x-zorvik-pack", desktop)
                  .find("Default application for “application/x-zorvik-pack”: "
                        "zorvik-installer.desktop"),
              std::string::npos);
    // Without the staged data the type is unknown.
    EXPECT_EQ(
        Shell(temp, "gio info -a standard::content-type '" + pack.string() + "'",
              {{"XDG_DATA_DIRS", "/usr/share"}, {"XDG_DATA_HOME", (temp.Path() / "data").string()}})
            .find("x-zorvik-pack"),
        std::string::npos);
}

// Checks the text of the entry first, which needs no tool, and only then skips if the validator is
// missing.
TEST(DesktopIntegration, TheDesktopEntriesAreValidAndStartTheStagedInstaller) {
    TempFolder temp;
    const fs::path staged = kStageShare / "applications/zorvik-installer.desktop";
    const std::string entry = ReadAll(staged);
    EXPECT_NE(entry.find("MimeType=application/x-zorvik-pack;\n"), std::string::npos);
    // A word is quoted only when it holds a blank.
    const auto word = [](const std::string& text) {
        // The quotes go round the whole word, name included: a stage folder "/a b" gives
        // "ZORVIK_MACHINE_REGISTRY=/a b/registry.ini" in quotes, since Exec is split at blanks.
        return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
    };
    // The entry goes through env because a desktop launch does not carry the test's environment.
    // %f is where the desktop puts the path of the opened file.
    EXPECT_NE(
        entry.find("Exec=env " + word("ZORVIK_MACHINE_REGISTRY=" + StageDir() + "/registry.ini") +
                   " " + word(StageDir() + "/Zorvik.Installer") + " %f\n"),
        std::string::npos)
        << entry;
    if (!HaveTool(temp, "desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    }
    // An empty result means both success and no warnings, as a failure would at least return the
    // marker.
    EXPECT_EQ(Shell(temp, "desktop-file-validate '" + staged.string() + "'"), "");
}

TEST(DesktopIntegration, InstallingPutsTheTypeAndTheEntryBelowShare) {
    TempFolder temp;
    const fs::path root = temp.Path() / "root";
    // DESTDIR is put in front of the prefix when files are written, so they land in root/usr while
    // the paths written inside them still begin with /usr.
    const std::string output = Shell(temp,
                                     std::string("'") + ZORVIK_CMAKE_COMMAND + "' --install '" +
                                         ZORVIK_BUILD_DIR + "' --prefix /usr",
                                     {{"DESTDIR", root.string()}});
    ASSERT_EQ(output.find("<failed>"), std::string::npos) << output;
    EXPECT_EQ(
        ReadAll(root / "usr/share/mime/packages/zorvik-pack.xml"),
        ReadAll(std::string(std::getenv("ZORVIK_SOURCE_DIR")) + "/installer/zorvik-pack.xml"));
    const std::string entry = ReadAll(root / "usr/share/applications/zorvik-installer.desktop");
    // The installed entry names the final path, without DESTDIR and without the env part of the
    // staged one. The macro is joined to its neighbours as a string literal, so it has to be
    // defined as one.
    EXPECT_NE(entry.find("Exec=/usr/" ZORVIK_INSTALL_APPDIR "/Zorvik.Installer %f\n"),
              std::string::npos)
        << entry;
    EXPECT_TRUE(fs::exists(root / "usr" / ZORVIK_INSTALL_APPDIR / "Zorvik.Installer"));
    if (HaveTool(temp, "desktop-file-validate")) {
        EXPECT_EQ(
            Shell(temp, "desktop-file-validate '" +
                            (root / "usr/share/applications/zorvik-installer.desktop").string() +
                            "'"),
            "");
    }
    // With DESTDIR the package manager updates the databases, not the installation.
    EXPECT_FALSE(fs::exists(root / "usr/share/mime/mime.cache"));
}

}  // namespace

}  // namespace zorvik
