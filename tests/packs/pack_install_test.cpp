// Installing packs with the installer's whole run (installer_probe: the real interpreter, the
// staged animation_pack module, real files), its message boxes answered by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/common/temp_folder.h"
#include "tests/packs/pack_test_support.h"

namespace zorvik {

namespace {

using namespace packtest;

constexpr unsigned kConfirm = 4106;

class PackInstallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(PacksFolder().empty()) << "make_packs.py failed"; }
    std::string Pack(const std::string& name) const {
        return (PacksFolder() / (name + ".zorvik")).string();
    }
    TempFolder m_temp;
    CTestUser m_user{m_temp.Path() / "home"};
};

TEST_F(PackInstallTest, InstallsASignedPackAfterTheConfirmation) {
    const ProbeRun run = m_user.Install({Pack("good")});
    EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kConfirm, 4114}));
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].kind, "question");
    EXPECT_EQ(run.boxes[0].caption, "pack");
    EXPECT_EQ(run.boxes[0].text, "Do you want to install the animation good.zorvik.");
    EXPECT_EQ(run.boxes[1].kind, "information");
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);

    const auto installed = Snapshot(m_user.ScriptsFolder());
    std::vector<std::string> names;
    for (const auto& [name, content] : installed) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"wave", "wave/button_highlighted.png",
                                               "wave/button_idle.png", "wave/button_pressed.png",
                                               "wave/pictures", "wave/pictures/hand.png",
                                               "wave/script.cfg", "wave/wave.py"}));
    EXPECT_NE(installed.at("wave/wave.py").find("# first"), std::string::npos);
    EXPECT_EQ(fs::status(m_user.ScriptsFolder() / "wave/wave.py").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(PackInstallTest, PathsWithBlanksAndQuotesInstallAndShowTheirName) {
    const fs::path folder = m_temp.MakeFolder("my downloads");
    fs::copy_file(Pack("good"), folder / "a wave.zorvik");
    const ProbeRun run = m_user.Install({(folder / "a wave.zorvik").string()});
    EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kConfirm, 4114}));
    ASSERT_FALSE(run.boxes.empty());
    EXPECT_EQ(run.boxes[0].text, "Do you want to install the animation \"a wave.zorvik\".");
    EXPECT_TRUE(fs::is_directory(m_user.ScriptsFolder() / "wave"));
}

TEST_F(PackInstallTest, NoPackOrACancelledConfirmationNeverStartsPython) {
    // A runtime that cannot load would show 4107 if anything tried to start the interpreter.
    const Environment noPython = {{"ZORVIK_PYTHON_LIBRARY", "/nonexistent/libpython3.so"}};
    EXPECT_EQ(m_user.Install({"notes.txt"}, "", noPython).Ids(), (std::vector<unsigned>{4105}));
    EXPECT_EQ(m_user.Install({}, "", noPython).Ids(), (std::vector<unsigned>{4105}));
    EXPECT_EQ(m_user.Install({Pack("good")}, "cancel", noPython).Ids(),
              (std::vector<unsigned>{kConfirm}));
    EXPECT_EQ(m_user.Install({Pack("good")}, "ok", noPython).Ids(),
              (std::vector<unsigned>{kConfirm, 4107}));
    EXPECT_TRUE(Snapshot(m_user.ScriptsFolder()).empty());
}

// Every bad pack is refused with its message, and nothing is written anywhere: not into the
// scripts folder (which holds another animation), not outside it.
TEST_F(PackInstallTest, BadPacksAreRefusedWithTheirMessageAndWriteNothing) {
    struct Case {
        const char* pack;
        unsigned message;
    };
    const std::vector<Case> cases = {
        {"tampered_content", 4111},
        {"tampered_manifest", 4111},
        {"unknown_signer", 4111},
        {"unsigned", 4111},
        {"extra_file", 4111},
        {"missing_file", 4111},
        {"other_major_version", 4113},
        {"newer_version", 4113},
        {"missing_module", 4112},
        {"path_traversal", 4107},
        {"absolute_path", 4107},
        {"symlink_entry", 4107},
        {"zip_bomb", 4107},
        {"truncated", 4107},
        {"not_a_zip", 4107},
        {"no_such_pack", 4107},
    };
    m_temp.Write("home/data/zorvik/scripts/other/script.cfg", "script: name = other.py;\n");
    const auto before = Snapshot(m_user.ScriptsFolder());
    for (const Case& c : cases) {
        const ProbeRun run = m_user.Install({Pack(c.pack)});
        EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kConfirm, c.message})) << c.pack;
        if (run.boxes.size() == 2) {
            EXPECT_EQ(run.boxes[1].kind, "error") << c.pack;
        }
        EXPECT_EQ(Snapshot(m_user.ScriptsFolder()), before) << c.pack;
    }
    EXPECT_FALSE(fs::exists("/tmp/zorvik-absolute-escape.txt"));
    EXPECT_FALSE(fs::exists(PacksFolder().parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(m_user.ScriptsFolder().parent_path() / "escaped.txt"));
}

TEST_F(PackInstallTest, AReadOnlyScriptsFolderIsPermissionDenied) {
    fs::permissions(m_user.ScriptsFolder(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (::geteuid() == 0) {
        // Root writes anywhere: the installer runs as nobody, for whom the folder is read-only.
        fs::permissions(m_temp.Path(), fs::perms::others_exec | fs::perms::others_read,
                        fs::perm_options::add);
        for (const char* folder :
             {"home", "home/data", "home/data/zorvik", "home/config", "home/config/zorvik"}) {
            fs::permissions(m_temp.Path() / folder, fs::perms::all, fs::perm_options::add);
        }
    }
    std::unique_ptr<CChildProcess> probe;
    if (::geteuid() == 0) {
        // A build tree inside a folder that only its owner may enter (mktemp -d makes such
        // folders) keeps the installer out of nobody's reach.
        const std::string reachable =
            "setpriv --reuid=65534 --regid=65534 --clear-groups "
            "/usr/bin/test -x '" +
            ProbePath() + "'";
        if (std::system(reachable.c_str()) != 0) {
            GTEST_SKIP() << "the user nobody cannot run " << ProbePath();
        }
        std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          ProbePath(), Pack("good")};
        fs::remove(m_user.Home() / "boxes.log");
        Environment environment = {{"PROBE_ANSWERS", ""}};
        probe = std::make_unique<CChildProcess>("/usr/bin/setpriv", m_user.Env(environment), words);
    } else {
        probe = m_user.Start({Pack("good")}, "");
    }
    probe->WaitForExit(std::chrono::seconds(120));
    std::vector<unsigned> ids;
    for (const Box& box : m_user.ReadLog()) {
        ids.push_back(box.id);
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{kConfirm, 4110}));
    EXPECT_TRUE(Snapshot(m_user.ScriptsFolder()).empty());
}

TEST_F(PackInstallTest, AnInstalledAnimationIsReplacedOnlyOnOk) {
    ASSERT_EQ(m_user.Install({Pack("good")}).Ids(), (std::vector<unsigned>{kConfirm, 4114}));
    const auto first = Snapshot(m_user.ScriptsFolder());

    const ProbeRun cancelled = m_user.Install({Pack("good_second")}, "ok,cancel");
    EXPECT_EQ(cancelled.Ids(), (std::vector<unsigned>{kConfirm, 4108}));
    ASSERT_EQ(cancelled.boxes.size(), 2u);
    EXPECT_EQ(cancelled.boxes[1].kind, "warning-question");
    EXPECT_EQ(Snapshot(m_user.ScriptsFolder()), first);

    const ProbeRun replaced = m_user.Install({Pack("good_second")}, "ok,ok");
    EXPECT_EQ(replaced.Ids(), (std::vector<unsigned>{kConfirm, 4108, 4114}));
    const auto second = Snapshot(m_user.ScriptsFolder());
    EXPECT_NE(second.at("wave/wave.py").find("# second"), std::string::npos);
    EXPECT_EQ(second.size(), first.size()) << "an old file stayed behind, or a hidden one";
}

TEST_F(PackInstallTest, AnInstallKilledHalfwayLeavesTheOldAnimationWhole) {
    ASSERT_EQ(m_user.Install({Pack("good")}).Ids(), (std::vector<unsigned>{kConfirm, 4114}));
    const auto first = Snapshot(m_user.ScriptsFolder() / "wave");

    std::unique_ptr<CChildProcess> probe = m_user.Start({Pack("big")}, "ok,ok");
    // Kill it while it unpacks: its hidden temporary folder has files, the old one still holds.
    bool unpacking = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!unpacking && probe->Running() && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_user.ScriptsFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".wave.") && fs::exists(entry.path() / "frames", error) &&
                !fs::is_empty(entry.path() / "frames", error)) {
                unpacking = true;
            }
        }
        if (!unpacking) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    probe->Signal(SIGKILL);
    probe->WaitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(unpacking) << "the install ended before it could be killed";
    EXPECT_EQ(Snapshot(m_user.ScriptsFolder() / "wave"), first);
    // What is left is hidden from the scripts tree, and the next install removes it.
    for (const auto& entry : fs::directory_iterator(m_user.ScriptsFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "wave" || (name.starts_with(".") && name.ends_with(".tmp"))) << name;
    }
    EXPECT_EQ(m_user.Install({Pack("good_second")}, "ok,ok").Ids(),
              (std::vector<unsigned>{kConfirm, 4108, 4114}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_user.ScriptsFolder())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"wave"});
}

// A bundled animation signed with the release tool installs when the pack key setting holds the
// tool's key, and is refused under the built-in key.
TEST_F(PackInstallTest, AReleaseToolPackInstallsWithThePackKeySetting) {
    const std::string source = std::getenv("ZORVIK_SOURCE_DIR");
    const std::string tool = source + "/tools/zorvik-sign-pack";
    const fs::path key = m_temp.Path() / "release.key";
    const fs::path pack = m_temp.Path() / "brb.zorvik";
    const auto run = [&](const std::string& command) {
        CChildProcess shell("/bin/sh", TestEnvironment({}), {"-c", command});
        const std::optional<int> status = shell.WaitForExit(std::chrono::seconds(60));
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    };
    ASSERT_TRUE(run("/usr/bin/python3 '" + tool + "' keygen '" + key.string() + "' > '" +
                    (m_temp.Path() / "public.txt").string() + "'"));
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A key is never replaced.
    EXPECT_FALSE(run("/usr/bin/python3 '" + tool + "' keygen '" + key.string() + "'"));
    ASSERT_TRUE(run("/usr/bin/python3 '" + tool + "' sign --key '" + key.string() + "' '" + source +
                    "/animations/brb' '" + pack.string() + "' > /dev/null"));
    std::string publicKey = ReadAll(m_temp.Path() / "public.txt");
    publicKey.erase(publicKey.find_last_not_of('\n') + 1);

    EXPECT_EQ(m_user.Install({pack.string()}).Ids(), (std::vector<unsigned>{kConfirm, 4111}));
    const fs::path registry =
        m_temp.Write("registry.ini", "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + StageDir() +
                                         "\npack_public_key=" + publicKey + "\n");
    EXPECT_EQ(
        m_user.Install({pack.string()}, "", {{"ZORVIK_MACHINE_REGISTRY", registry.string()}}).Ids(),
        (std::vector<unsigned>{kConfirm, 4114}));
    auto expected = Snapshot(source + "/animations/brb");
    EXPECT_EQ(Snapshot(m_user.ScriptsFolder() / "brb"), expected);
}

TEST_F(PackInstallTest, WithoutTheResourceLibraryNothingIsShown) {
    const fs::path registry = m_temp.Write(
        "registry.ini", "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + m_temp.Path().string() + "\n");
    const ProbeRun run =
        m_user.Install({Pack("good")}, "", {{"ZORVIK_MACHINE_REGISTRY", registry.string()}});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    EXPECT_TRUE(Snapshot(m_user.ScriptsFolder()).empty());
}

}  // namespace

}  // namespace zorvik
