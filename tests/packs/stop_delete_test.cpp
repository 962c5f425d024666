// -qz_stop against real processes (copies of system programs under the main program's names),
// looking only at the test's own children so that nobody else's programs are touched; and
// -qz_delete with the staged installer on a copy of the staged application folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "common/session_id.h"
#include "installer/delete_program_files.h"
#include "installer/stop_program.h"
#include "tests/common/temp_folder.h"
#include "tests/packs/pack_test_support.h"

namespace zorvik {

namespace {

using namespace packtest;

// A process running a copy of a system program under `name`.
class CNamedProcess {
public:
    CNamedProcess(const TempFolder& temp, const std::string& name, const std::string& original,
                  std::vector<std::string> arguments) {
        const fs::path program = temp.Path() / "bin" / name;
        fs::create_directories(program.parent_path());
        fs::copy_file(original, program, fs::copy_options::overwrite_existing);
        m_process = std::make_unique<CChildProcess>(program.string(), TestEnvironment({}),
                                                    std::move(arguments));
        // Running the copy (not still the spawning test) before it is looked at.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::error_code error;
        // Between fork and exec the link still names the test program, and a failed read gives an
        // empty path, so both keep the loop waiting. The kernel reports the resolved path, so a
        // temp folder reached through a link would never match and would cost the full ten
        // seconds.
        while (fs::read_symlink("/proc/" + std::to_string(Pid()) + "/exe", error) != program &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    pid_t Pid() const { return m_process->Pid(); }
    CChildProcess& Process() { return *m_process; }

private:
    // Held by pointer so that Stubborn can return its local object by moving it, whether or not
    // CChildProcess itself can be moved.
    std::unique_ptr<CChildProcess> m_process;
};

// Reads the mask of ignored signals from /proc, a hexadecimal number in which signal n is bit n -
// 1. SIGTERM is 15, so a mask of 4000 shifted right by 14 gives 1. A process that is gone has no
// status file and gives false.
bool IgnoresTerm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
    }
    return false;
}

// A sleeping process, and one that ignores SIGTERM.
CNamedProcess Sleeper(const TempFolder& temp, const std::string& name) {
    return CNamedProcess(temp, name, "/bin/sleep", {"60"});
}
CNamedProcess Stubborn(const TempFolder& temp, const std::string& name) {
    // The shell loops over short sleeps so that it stays alive itself, and a sleep left behind
    // when the shell is killed ends within a tenth of a second.
    CNamedProcess process(temp, name, "/bin/bash",
                          {"-c", "trap '' TERM; while true; do sleep 0.1; done"});
    // Ignoring SIGTERM before anyone sends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The constructor waited only for the exec; bash still has to reach its trap command, and a
    // SIGTERM before that would end it.
    while (!IgnoresTerm(process.Pid()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return process;
}

// Sees only the given processes; those in `otherSession` are in a session of their own.
ProcessSource Only(std::vector<pid_t> ids, std::vector<pid_t> otherSession = {}) {
    // Both lambdas hold copies of the lists, so the source stays valid after the arguments are
    // gone. The list never shrinks: ids of processes that have ended are still reported.
    return {[ids] { return std::optional<std::vector<pid_t>>(ids); },
            [otherSession](pid_t id) -> std::optional<uint32_t> {
                if (std::find(otherSession.begin(), otherSession.end(), id) != otherSession.end()) {
                    // Any number other than our own will do, so no second login session is needed.
                    return CurrentSessionId() + 1;
                }
                return ProcessSource::System().sessionOf(id);
            }};
}

// The tests ask WaitForExit again after this for the status, so they rely on it giving the same
// result on later calls.
bool Ended(CNamedProcess& process) {
    return process.Process().WaitForExit(std::chrono::seconds(10)).has_value();
}

TEST(StopRunningProgram, WithNoCopyRunningItLooksOnce) {
    TempFolder temp;
    // The name begins with a program name but is not one, so a prefix match would end this process
    // and fail the test.
    CNamedProcess other = Sleeper(temp, "zorvik-render");
    int pauses = 0;
    EXPECT_EQ(StopRunningProgram(Only({other.Pid()}), [&](auto) { ++pauses; }), 1);
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(other.Process().Running());
}

TEST(StopRunningProgram, CopiesInTheSessionAreAskedToCloseUnderAnyCase) {
    TempFolder temp;
    CNamedProcess lower = Sleeper(temp, "zorvik");
    CNamedProcess capitals = Sleeper(temp, "ZORVIK");
    CNamedProcess daemon = Sleeper(temp, "velmorad");
    CNamedProcess installer = Sleeper(temp, "Zorvik.Installer");
    const ProcessSource source = Only({lower.Pid(), capitals.Pid(), daemon.Pid(), installer.Pid()});
    std::vector<std::chrono::milliseconds> pauses;
    // The pause gives the copies the time to go; the copies end through SIGTERM.
    const int calls = StopRunningProgram(source, [&](std::chrono::milliseconds pause) {
        pauses.push_back(pause);
        // Waiting here stands in for the real pause, so the copies have ended before the second
        // look. The installer is left out because it is expected to go on running.
        for (CNamedProcess* process : {&lower, &capitals, &daemon}) {
            process->Process().WaitForExit(std::chrono::seconds(5));
        }
    });
    // The first look finds three copies and asks them to close, the second finds none; the one
    // pause lies between them.
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], std::chrono::milliseconds(1000));
    for (CNamedProcess* process : {&lower, &capitals, &daemon}) {
        ASSERT_TRUE(Ended(*process));
        const int status = process->Process().WaitForExit(std::chrono::seconds(1)).value();
        // Death by SIGTERM shows the copies were asked to close; SIGKILL would show here as
        // another signal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    }
    EXPECT_TRUE(installer.Process().Running()) << "the installer's own name matched";
}

TEST(StopRunningProgram, ACopyThatDoesNotCloseIsGivenFiveTries) {
    TempFolder temp;
    CNamedProcess stubborn = Stubborn(temp, "zorvik");
    int pauses = 0;
    // Five looks have four pauses between them: nothing is waited for after the last one.
    EXPECT_EQ(StopRunningProgram(Only({stubborn.Pid()}), [&](auto) { ++pauses; }), 5);
    EXPECT_EQ(pauses, 4);
    EXPECT_TRUE(stubborn.Process().Running()) << "a copy in the session was killed";
}

TEST(StopRunningProgram, ACopyInAnotherSessionIsKilledOnce) {
    TempFolder temp;
    // Ignores SIGTERM, so only a SIGKILL can end it. The names differ in case to give each process
    // its own file in the shared bin folder.
    CNamedProcess elsewhere = Stubborn(temp, "Zorvik");
    CNamedProcess here = Sleeper(temp, "zorvik");
    std::set<pid_t> killed;
    const ProcessSource source = Only({elsewhere.Pid(), here.Pid()}, {elsewhere.Pid()});
    // Both copies count towards the result, but only the one in the other session is entered in
    // `killed`.
    EXPECT_EQ(StopInstances(source, killed), 2);
    EXPECT_EQ(killed, (std::set<pid_t>{elsewhere.Pid()}));
    ASSERT_TRUE(Ended(elsewhere));
    const int status = elsewhere.Process().WaitForExit(std::chrono::seconds(1)).value();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Both must be gone before the next look, which still gets their ids and is expected to count
    // none.
    ASSERT_TRUE(Ended(here));
    EXPECT_EQ(StopInstances(source, killed), 0);
}

TEST(StopRunningProgram, AnUnreadableProcessListCountsAsRunning) {
    const ProcessSource broken = {[] { return std::optional<std::vector<pid_t>>(); },
                                  ProcessSource::System().sessionOf};
    std::set<pid_t> killed;
    // An unreadable list is -1 and not 0, since 0 would mean that no copy runs and would end the
    // tries early.
    EXPECT_EQ(StopInstances(broken, killed), -1);
    int pauses = 0;
    EXPECT_EQ(StopRunningProgram(broken, [&](auto) { ++pauses; }), 5);
}

// A copy of the staged application folder with data of our own, and a registry naming it.
class DeleteProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = m_temp.Path() / "app";
        // Links in the stage are copied as links, not as what they point to.
        fs::copy(StageDir(), m_app, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        m_temp.Write("app/velmorad", "daemon");
        m_temp.Write("outside/keep.txt", "not ours");
        // An old backup already in place: the comparison in ExpectDeleted fails if any of it
        // survives beside the new one.
        m_temp.Write("app/old_scripts_backup/stale/script.cfg", "old");
        // Links inside the folder lead out of it: only the links may go.
        fs::create_directory_symlink(m_temp.Path() / "outside", m_app / "modules/linked");
        // The real folder has to go first, because a link cannot be created over an existing name.
        // This link stands in for a whole folder to be deleted, while the one above lies inside
        // such a folder.
        fs::remove_all(m_app / "skins");
        fs::create_directory_symlink(m_temp.Path() / "outside", m_app / "skins");
        m_registry = m_temp.Write("registry.ini",
                                  "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + m_app.string() + "\n");
        // Taken before anything is deleted, to be compared with the backup later.
        m_scripts = Snapshot(m_app / "scripts");
    }
    void ExpectDeleted() {
        for (const char* gone : {"modules", "skins", "art", "velmorad", "scripts"}) {
            // symlink_status looks at the entry itself, so a leftover link counts as present even
            // if its target is gone.
            EXPECT_FALSE(fs::exists(fs::symlink_status(m_app / gone))) << gone;
        }
        // The scripts are not lost but end up in the backup, with the same entries and contents as
        // before.
        EXPECT_EQ(Snapshot(m_app / "old_scripts_backup"), m_scripts);
        for (const char* kept : {"Zorvik.Installer", "zorvik", "resources.rcc", "registry.ini"}) {
            EXPECT_TRUE(fs::exists(m_app / kept)) << kept;
        }
        // Shows that the links were removed without following them into the outside folder.
        EXPECT_EQ(ReadAll(m_temp.Path() / "outside/keep.txt"), "not ours");
    }
    TempFolder m_temp;
    fs::path m_app;
    fs::path m_registry;
    std::map<std::string, std::string> m_scripts;
};

TEST_F(DeleteProgramFilesTest, TheStagedInstallerRemovesTheFoldersOfTheRecordedFolder) {
    // The program comes from the stage, but the registry it is given names the copy, so the copy
    // is what it must work on.
    CChildProcess installer(StageDir() + "/Zorvik.Installer",
                            TestEnvironment({{"ZORVIK_MACHINE_REGISTRY", m_registry.string()},
                                             {"QT_QPA_PLATFORM", "offscreen"}}),
                            {"-qz_delete"});
    const std::optional<int> status = installer.WaitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    ExpectDeleted();
    // Again: the backup goes, there are no scripts to put in its place, nothing else changes.
    const auto before = Snapshot(m_app);
    DeleteProgramFilesIn(m_app);
    auto after = Snapshot(m_app);
    EXPECT_FALSE(fs::exists(m_app / "old_scripts_backup"));
    // No name may appear that was not there before; the count below then fixes how many went.
    for (const auto& [name, content] : after) {
        EXPECT_EQ(before.count(name), 1u) << name;
    }
    // What went is every entry of the backup plus the backup folder itself: with 10 script
    // entries, `before` has 11 more than `after`.
    EXPECT_EQ(after.size() + m_scripts.size() + 1, before.size());
}

TEST_F(DeleteProgramFilesTest, AFolderReachedThroughALinkIsTheFolderItself) {
    const fs::path link = m_temp.Path() / "app-link";
    fs::create_directory_symlink(m_app, link);
    // ExpectDeleted looks in the real folder, so removing just the link would fail.
    DeleteProgramFilesIn(link);
    ExpectDeleted();
}

TEST_F(DeleteProgramFilesTest, NoUsableFolderTouchesNothing) {
    const auto before = Snapshot(m_temp.Path());
    // A relative name, an empty one and a missing folder. The first is also the name of the folder
    // in the temp folder, which must stay as it is.
    for (const char* folder : {"app", "", "/nonexistent/zorvik"}) {
        DeleteProgramFilesIn(folder);
    }
    {
        // The registry file does not exist, so there is no recorded folder to delete from.
        ScopedEnv registry("ZORVIK_MACHINE_REGISTRY", (m_temp.Path() / "missing.ini").string());
        DeleteProgramFiles();
    }
    EXPECT_EQ(Snapshot(m_temp.Path()), before);
}

}  // namespace

}  // namespace zorvik
