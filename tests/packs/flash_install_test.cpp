// Zorvik.Installer -qz_install_flash through the installer's whole run (installer_probe answers
// the message boxes; the download dialog is real), downloading the pinned Ruffle tarball from a
// real local web server with the real interpreter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <fstream>

#include "tests/common/temp_folder.h"
#include "tests/packs/http_server.h"
#include "tests/packs/pack_test_support.h"
#include "zorvik/flash/ruffle_component.h"

namespace zorvik {

namespace {

using namespace packtest;

// The text ids of the boxes a run can show; the tests compare their exact sequence, so an extra
// box fails as well as a missing one.
constexpr unsigned kQuestion = 4117;
constexpr unsigned kFailure = 4116;
constexpr unsigned kInformation = 4120;

bool ExitedWithZero(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each test gets its own application folder, user home and web server, and the registry file ties
// them together by naming the folder and the download address.
class FlashInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An application folder with the resource library but without a component of its own.
        const fs::path app = m_temp.MakeFolder("app");
        fs::create_symlink(fs::path(StageDir()) / "resources.rcc", app / "resources.rcc");
        served = m_temp.MakeFolder("served");
        // A copy, because tests overwrite or delete the served file and the pinned tarball has to
        // stay as it is.
        fs::copy_file(ZORVIK_RUFFLE_TARBALL, served / "ruffle.tgz");
        server = std::make_unique<CLocalHttpServer>(served);
        ASSERT_TRUE(server->Ready());
        // Written after the server has started, as the address contains the port chosen then.
        registry = m_temp.Write("registry.ini",
                                "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + app.string() +
                                    "\nflash_download_address=" + server->Url("ruffle.tgz") + "\n");
        fs::create_directories(RuntimeFolder());
        // A runtime directory is meant to be accessible to its owner alone, hence mode 0700.
        fs::permissions(RuntimeFolder(), fs::perms::owner_all);
    }
    fs::path RuntimeFolder() const { return m_user.Home() / "run"; }
    fs::path Component() const { return m_user.Home() / "data/zorvik/flash_player/ruffle"; }
    ProbeRun Install(const std::string& answers) const {
        return m_user.Install({"-qz_install_flash"}, answers,
                              {{"ZORVIK_MACHINE_REGISTRY", registry.string()},
                               {"XDG_RUNTIME_DIR", RuntimeFolder().string()}});
    }
    // Everything in the user's flash_player folder (what a failed installation must not leave).
    std::map<std::string, std::string> FlashFolder() const {
        return Snapshot(m_user.Home() / "data/zorvik/flash_player");
    }

    TempFolder m_temp;
    // Its initializer uses m_temp, so it has to stay declared below it.
    CTestUser m_user{m_temp.Path() / "home"};
    fs::path served;
    fs::path registry;
    // Declared last, so it is destroyed before the folder it serves.
    std::unique_ptr<CLocalHttpServer> server;
};

TEST_F(FlashInstallTest, AGoodDownloadIsCheckedUnpackedAndAnnounced) {
    const ProbeRun run = Install("ok");
    EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kQuestion, kInformation}));
    // Fatal, because the lines below index both boxes.
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].kind, "warning-question");
    EXPECT_EQ(run.boxes[0].caption, "flash");
    EXPECT_EQ(run.boxes[1].kind, "information");
    EXPECT_TRUE(ExitedWithZero(run.exitStatus));
    EXPECT_TRUE(VerifyRuffleFolder(QString::fromStdString(Component().string())));
    // Only the component is left: no temporary folder beside it.
    for (const auto& entry : fs::directory_iterator(Component().parent_path())) {
        EXPECT_EQ(entry.path().filename(), "ruffle");
    }

    // Installed now: the next run only says so.
    const ProbeRun again = Install("ok");
    EXPECT_EQ(again.Ids(), (std::vector<unsigned>{kInformation}));
    EXPECT_TRUE(ExitedWithZero(again.exitStatus));
}

TEST_F(FlashInstallTest, ADownloadWithAnotherChecksumIsRefusedAndNothingUnpacked) {
    struct Case {
        const char* name;
        std::string content;
    };
    std::string tarball = ReadAll(ZORVIK_RUFFLE_TARBALL);
    std::string changed = tarball;
    // Flipping one bit always changes the byte and keeps the length, so this case differs from the
    // good tarball in content only.
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x40);
    const Case cases[] = {
        {"one byte changed", changed},
        {"cut short", tarball.substr(0, tarball.size() / 3)},
        {"something else", "not a tarball\n"},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the whole content is on
        // disk before the installer asks for it.
        std::ofstream(served / "ruffle.tgz", std::ios::binary | std::ios::trunc) << c.content;
        fs::remove(m_user.Home() / "boxes.log");
        const ProbeRun run = Install("ok");
        EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kQuestion, kFailure})) << c.name;
        // Guards the index without ending the test, so the remaining cases still run.
        if (run.boxes.size() == 2) {
            EXPECT_EQ(run.boxes[1].kind, "error") << c.name;
        }
        EXPECT_TRUE(ExitedWithZero(run.exitStatus)) << c.name;
        EXPECT_FALSE(fs::exists(Component())) << c.name;
        // Goes further than the check above: a temporary folder or a partly unpacked file left
        // beside the component would show up here.
        EXPECT_TRUE(FlashFolder().empty()) << c.name;
    }
}

// Two ways to end without a component: Cancel stops after the question with no failure box, while
// a missing file on the server leads to one. Both runs still exit with 0.
TEST_F(FlashInstallTest, CancelAtTheQuestionOrAFailedDownloadInstallsNothing) {
    ProbeRun run = Install("cancel");
    EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kQuestion}));
    EXPECT_TRUE(ExitedWithZero(run.exitStatus));

    fs::remove(served / "ruffle.tgz");  // the server answers 404
    fs::remove(m_user.Home() / "boxes.log");
    run = Install("ok");
    EXPECT_EQ(run.Ids(), (std::vector<unsigned>{kQuestion, kFailure}));
    EXPECT_TRUE(ExitedWithZero(run.exitStatus));
    EXPECT_TRUE(FlashFolder().empty());
}

TEST_F(FlashInstallTest, WhileAnotherInstallationHoldsTheLockTheRunEndsSilently) {
    const fs::path lock =
        RuntimeFolder() / "flash-installer-{09355995-DBA6-423d-A39A-33446076DBAE}.lock";
    // O_CREAT because no installer has run yet to make the file. O_CLOEXEC keeps the descriptor
    // out of the started installer: an inherited copy would share this lock and hold it past the
    // close below.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // A flock belongs to the open file, so this one stands against the installer's own open of the
    // same path. LOCK_NB makes a failure show at once instead of hanging the test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const ProbeRun run = Install("ok");
    EXPECT_TRUE(run.Ids().empty());
    EXPECT_TRUE(ExitedWithZero(run.exitStatus));
    ::close(fd);

    // Closing the descriptor gave up the lock, so the question appears again; answering with
    // cancel avoids a download.
    EXPECT_EQ(Install("cancel").Ids(), (std::vector<unsigned>{kQuestion})) << "lock released";
}

}  // namespace

}  // namespace zorvik
