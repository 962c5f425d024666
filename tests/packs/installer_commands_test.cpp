// The installer's command line: which actions run in which order, the pack's name and path, the
// process names -qz_stop matches, and the pack key setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_convert.h"
#include "installer/installer_commands.h"
#include "installer/pack_install.h"
#include "installer/stop_program.h"
#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

TEST(InstallerCommands, SwitchesSelectTheActionsInTheirOrder) {
    struct Case {
        const char16_t* line;
        std::vector<std::string> actions;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {u"", {"pack"}, 3},
        {u"/home/me/wave.zorvik", {"pack"}, 3},
        {u"-qz_stop", {"stop"}, 0},
        {u"-qz_delete", {"delete"}, 0},
        {u"-qz_stop -qz_delete", {"stop", "delete"}, 0},
        {u"-qz_delete -qz_stop", {"stop", "delete"}, 0},
        {u"-qz_install_flash", {"flash"}, 7},
        {u"-qz_install_flash -qz_delete", {"flash", "delete"}, 7},
        {u"-qz_install_flash -qz_stop -qz_delete", {"flash", "stop", "delete"}, 7},
        // A pack together with a switch is not installed.
        {u"/home/me/wave.zorvik -qz_stop", {"stop"}, 0},
        // Anywhere in the line, case-sensitive.
        {u"/tmp/x-qz_stopper.zorvik", {"stop"}, 0},
        {u"-QZ_STOP", {"pack"}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ran;
        std::u16string packLine;
        const int exitCode = RunInstallerCommands(
            c.line, {[&] {
                         ran.push_back("flash");
                         return 7;
                     },
                     [&] { ran.push_back("stop"); }, [&] { ran.push_back("delete"); },
                     [&](std::u16string_view line) {
                         ran.push_back("pack");
                         packLine = line;
                         return 3;
                     }});
        EXPECT_EQ(ran, c.actions) << WideToUtf8(c.line);
        EXPECT_EQ(exitCode, c.exitCode) << WideToUtf8(c.line);
        if (!packLine.empty()) {
            EXPECT_EQ(packLine, c.line);
        }
    }
}

TEST(InstallerCommands, ArgumentsBecomeOneLineThatGivesThePathBack) {
    struct Case {
        std::vector<const char*> arguments;
        const char16_t* line;
        const char* path;
        const char16_t* shown;
    };
    const std::vector<Case> cases = {
        {{"/home/me/wave.zorvik"}, u"/home/me/wave.zorvik", "/home/me/wave.zorvik", u"wave.zorvik"},
        {{"/home/me/my packs/a wave.zorvik"},
         u"\"/home/me/my packs/a wave.zorvik\"",
         "/home/me/my packs/a wave.zorvik",
         u"\"a wave.zorvik\""},
        {{"/home/me/my packs/wave.zorvik"},
         u"\"/home/me/my packs/wave.zorvik\"",
         "/home/me/my packs/wave.zorvik",
         u"wave.zorvik"},
        {{"wave.zorvik"}, u"wave.zorvik", "wave.zorvik", u"wave.zorvik"},
        {{"/x/say \"hi\".zorvik"},
         u"\"/x/say \\\"hi\\\".zorvik\"",
         "/x/say \"hi\".zorvik",
         u"\"say \\\"hi\\\".zorvik\""},
        {{"/x/back\\slash.zorvik"},
         u"\"/x/back\\\\slash.zorvik\"",
         "/x/back\\slash.zorvik",
         u"back\\\\slash.zorvik"},
        {{"/home/me/Käse.zorvik"}, u"/home/me/Käse.zorvik", "/home/me/Käse.zorvik", u"Käse.zorvik"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"Zorvik.Installer"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const std::u16string line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line, c.line) << c.path;
        EXPECT_EQ(PackPathOf(line), c.path);
        EXPECT_EQ(PackDisplayName(line), c.shown) << c.path;
    }
}

TEST(InstallerCommands, DisplayNameRules) {
    EXPECT_EQ(PackDisplayName(u"wave.zorvik"), u"wave.zorvik");
    EXPECT_EQ(PackDisplayName(u"a wave.zorvik"), u"\"a wave.zorvik");
    EXPECT_EQ(PackDisplayName(u"\"/a b/c/wave.zorvik\""), u"wave.zorvik");
    EXPECT_EQ(PackDisplayName(u"/a/"), u"");
}

TEST(InstallerCommands, StopMatchesTheProgramsByFileNameIgnoringCase) {
    struct Case {
        const char* path;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"/usr/lib/zorvik/zorvik", true},
        {"/opt/ZORVIK", true},
        {"/opt/Zorvik (deleted)", true},
        {"/usr/lib/zorvik/velmorad", true},
        {"/usr/lib/zorvik/VelmoraD", true},
        {"zorvik", true},
        {"/usr/lib/zorvik/Zorvik.Installer", false},
        {"/usr/lib/zorvik/zorvik-render", false},
        {"/usr/lib/zorvik/velmora-view", false},
        {"/usr/bin/zorvik.exe", false},
        {"/usr/lib/zorvik/zorvik/sleep", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsStoppedProgramImage(c.path), c.matches) << c.path;
    }
}

TEST(InstallerCommands, PackKeyIsASettingWithTheReleaseKeyAsDefault) {
    TempFolder temp;
    const std::string key =
        "ed25519:1111111111111111111111111111111111111111111111111111111111111111";
    const auto registry = temp.Write("registry.ini", "[SOFTWARE\\Quenlo\\Zorvik]\n");
    const auto set =
        temp.Write("set.ini", "[SOFTWARE\\Quenlo\\Zorvik]\npack_public_key=" + key + "\n");
    {
        ScopedEnv machine("ZORVIK_MACHINE_REGISTRY", registry.string());
        EXPECT_EQ(PackPublicKey(), kReleasePackPublicKey);
    }
    {
        ScopedEnv machine("ZORVIK_MACHINE_REGISTRY", set.string());
        EXPECT_EQ(PackPublicKey(), key);
    }
    const std::string release = kReleasePackPublicKey;
    EXPECT_EQ(release.size(), 8u + 64u);
    EXPECT_EQ(release.rfind("ed25519:", 0), 0u);
}

}  // namespace

}  // namespace zorvik
