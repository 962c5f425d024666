/*
 * Starts real programs to check command line splitting, launching, opening pages, the startup
 * entry, watched processes and the messenger check. The LaunchTest fixture points environment
 * variables into a temporary folder and makes that folder the current one. Launched programs are
 * mostly scripts from WriteRecorder, which leave their arguments in a file that RecordedArgs waits
 * for, reads and removes. The messenger test instead runs copies of sleep under chosen names and
 * rewrites the registry files before each case.
 */
#include "common/launch.h"
#include "common/browser.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/file_read.h"
#include "common/messenger.h"
#include "common/startup_shortcut.h"
#include "common/text_convert.h"
#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLineTest, QuotesAndBackslashesOnly) {
    struct Case {
        const char* line;
        std::optional<Args> expected;
    };
    // A quote may open inside a word: a"b c"d is the one argument ab cd, and a bare pair of quotes
    // is an empty argument. A backslash escapes a quote or another backslash, but the one in
    // c:\dir is kept. An unclosed quote gives no result, which differs from the empty list for an
    // empty line.
    const Case cases[] = {
        {"", Args{}},
        {"  prog   -qz_install_flash ", Args{"prog", "-qz_install_flash"}},
        {"\"/opt/my dir/prog\" a\tb", Args{"/opt/my dir/prog", "a", "b"}},
        {"a\"b c\"d \"\"", Args{"ab cd", ""}},
        {"say \\\"hi\\\" c:\\dir \\\\", Args{"say", "\"hi\"", "c:\\dir", "\\"}},
        {"x;rm -rf $HOME `id` $(id) | &", Args{"x;rm", "-rf", "$HOME", "`id`", "$(id)", "|", "&"}},
        {"\"open", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.expected);
    }
}

// A program (a shell script) that writes its arguments, one per line, to $ZORVIK_TEST_OUT.
class LaunchTest : public ::testing::Test {
protected:
    LaunchTest()
        : out("ZORVIK_TEST_OUT", (folder.Path() / "args.out").string()),
          machine("ZORVIK_MACHINE_REGISTRY", (folder.Path() / "machine.ini").string()),
          config("XDG_CONFIG_HOME", (folder.Path() / "config").string()) {
        std::filesystem::current_path(folder.Path());
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder by the time its owner goes away.
    ~LaunchTest() override { std::filesystem::current_path(oldFolder); }

    // The script writes to a .tmp file and renames it at the end. RecordedArgs waits only for the
    // final name to exist, so without the rename it could read a half-written list. With no
    // arguments at all, printf still prints one line, which would read back as a single empty
    // argument.
    std::filesystem::path WriteRecorder(const std::string& relative) {
        std::filesystem::path program =
            folder.Write(relative,
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ZORVIK_TEST_OUT.tmp\"\n"
                         "mv \"$ZORVIK_TEST_OUT.tmp\" \"$ZORVIK_TEST_OUT\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }
    // The recorded arguments, waiting for them with a generous limit.
    std::optional<Args> RecordedArgs() {
        std::filesystem::path file = folder.Path() / "args.out";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Args args;
        std::istringstream lines(ReadFileToStringW(file.u16string()));
        for (std::string line; std::getline(lines, line);) {
            args.push_back(line);
        }
        // Removed so that the next call waits for the next program instead of reading this result
        // again.
        std::filesystem::remove(file);
        return args;
    }
    void ExpectNoChildLeft() {
        int status;
        // With WNOHANG, 0 would mean a child still runs and a positive number one that was waiting
        // to be reaped. Only -1 with ECHILD says there is no child at all.
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    void WriteAppDir(const std::filesystem::path& appDir) {
        folder.Write("machine.ini", "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + appDir.string() + "\n");
    }

    // Initialised before the constructor body changes the current folder, so it holds the place to
    // return to.
    std::filesystem::path oldFolder = std::filesystem::current_path();
    // Must stay above the ScopedEnv members: members are built in order of declaration, and their
    // initialisers call folder.Path().
    TempFolder folder;
    ScopedEnv out;
    ScopedEnv machine;
    ScopedEnv config;
};

TEST_F(LaunchTest, PathsWithBlanksAndShellCharactersRunNoCommand) {
    std::filesystem::path program =
        WriteRecorder("dir with $(touch pwned1);touch pwned2/prog`touch pwned3`");
    std::string quoted = "\"" + program.string() + "\"";
    // Single quotes have no meaning to the splitter, so ';touch pwned4' breaks at its blank into
    // two arguments.
    EXPECT_TRUE(LaunchProcess(Utf8ToWide(quoted + " \"a b\" ';touch pwned4' $(touch pwned5)")));
    ExpectNoChildLeft();
    EXPECT_EQ(RecordedArgs(), (Args{"a b", "';touch", "pwned4'", "$(touch", "pwned5)"}));

    // The list form does no splitting: blanks stay inside an argument and the empty one is kept.
    EXPECT_TRUE(LaunchProcess(Args{program.string(), "x && touch pwned6", ""}));
    EXPECT_EQ(RecordedArgs(), (Args{"x && touch pwned6", ""}));

    // Unquoted, the path falls apart into arguments and names no program.
    EXPECT_FALSE(LaunchProcess(Utf8ToWide(program.string())));
    EXPECT_FALSE(LaunchProcess(u"no-such-program-zorvik --help"));
    EXPECT_FALSE(LaunchProcess(u"\"unterminated"));
    EXPECT_FALSE(LaunchProcess(Args{}));
    EXPECT_FALSE(LaunchProcess(Args{(folder.Path() / "machine.ini").string()}));  // not executable
    ExpectNoChildLeft();
    // The touch commands name relative files, so a shell that ran one would leave its file in the
    // current folder, which the fixture has set to the temporary one.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(std::filesystem::exists("pwned" + std::to_string(i))) << i;
    }
}

TEST_F(LaunchTest, OpenUrlAndOpenHelpHandTheBrowserOneArgument) {
    WriteRecorder("bin/xdg-open");
    // The recorder's folder comes first so that its xdg-open is found before an installed one. The
    // system folders stay because the script itself needs mv.
    ScopedEnv path("PATH", (folder.Path() / "bin").string() + ":/usr/bin:/bin");
    const std::u16string address = u"https://example.org/update?version=2_3_0&x=$(touch pwned) y";
    EXPECT_TRUE(OpenUrl(address));
    EXPECT_EQ(RecordedArgs(), Args{WideToUtf8(address)});
    EXPECT_FALSE(OpenUrl(u""));

    EXPECT_FALSE(OpenHelp());  // no appdir
    std::filesystem::path appDir = folder.MakeFolder("app dir");
    WriteAppDir(appDir);
    EXPECT_FALSE(OpenHelp());  // no help page
    folder.Write("app dir/help/index.html", "<html></html>");
    EXPECT_TRUE(OpenHelp());
    EXPECT_EQ(RecordedArgs(), Args{(appDir / "help/index.html").string()});
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(LaunchTest, StartupShortcutIsACopyOfTheInstalledDesktopEntry) {
    const std::string autostart = (folder.Path() / "config/autostart/zorvik.desktop").string();
    EXPECT_EQ(StartupShortcutPath(), autostart);
    EXPECT_FALSE(IsStartupShortcutPresent());
    EXPECT_FALSE(SetStartupShortcut(true));  // no appdir: nothing to copy
    EXPECT_FALSE(IsStartupShortcutPresent());

    WriteAppDir(folder.MakeFolder("app"));
    EXPECT_FALSE(SetStartupShortcut(true));  // no installed entry
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Zorvik\nExec=zorvik\n";
    folder.Write("app/zorvik.desktop", entry);
    // The test creates no config/autostart folder itself, so success here also depends on missing
    // folders being made.
    EXPECT_TRUE(SetStartupShortcut(true));
    EXPECT_TRUE(IsStartupShortcutPresent());
    EXPECT_EQ(ReadFileToStringW(Utf8ToWide(autostart)), entry);
    folder.Write("app/zorvik.desktop", entry + "Comment=new\n");
    EXPECT_TRUE(SetStartupShortcut(true));  // replaces the old copy
    EXPECT_EQ(ReadFileToStringW(Utf8ToWide(autostart)), entry + "Comment=new\n");

    EXPECT_TRUE(SetStartupShortcut(false));
    EXPECT_FALSE(IsStartupShortcutPresent());
    EXPECT_TRUE(SetStartupShortcut(false));  // already gone
}

// Waits until the watched program has ended (its descriptor readable) and returns its code.
std::optional<int> AwaitEnd(CWatchedProcess& process) {
    pollfd ready{process.Fd(), POLLIN, 0};
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. The limit is 60000 ms, and 1 is the number of ready descriptors.
    EXPECT_EQ(poll(&ready, 1, 60000), 1);
    return process.ExitCode();
}

TEST(WatchedProcessTest, TellsHowTheProgramEndedAndLeavesARunningOneAlone) {
    struct Case {
        Args argv;
        std::optional<int> code;  // none: cannot be started
    };
    // An end by signal is reported as 128 plus the signal number, so kill -9 gives 137. An unknown
    // name, a file that is not executable and an empty list fail at the start, and are told by a
    // missing process, not by an exit code.
    const Case cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 4"}, 4},
        {{"sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"zorvik-no-such-program"}, std::nullopt},
        {{"/etc/passwd"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // back() on an empty vector is undefined, and the last case has no arguments.
        SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv.back());
        std::optional<CWatchedProcess> process = CWatchedProcess::Start(c.argv);
        ASSERT_EQ(process.has_value(), c.code.has_value());
        if (process) {
            ASSERT_GE(process->Fd(), 0) << "pidfd";
            EXPECT_EQ(AwaitEnd(*process), c.code);
        }
    }
    // Dropped while it runs: the program goes on and finishes its work.
    TempFolder folder;
    const std::string done = (folder.Path() / "done").string();
    // reset() destroys the watcher while the shell is still in its 0.3 second sleep, so the file
    // can appear only if the program outlives its watcher.
    CWatchedProcess::Start({"sh", "-c", "sleep 0.3; echo done > '" + done + "'"}).reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(std::filesystem::exists(done));
}

// A stand-in program: a copy of sleep under the given file name, running until the end.
class CStandIn {
public:
    // Returns only once the new process shows the expected name, or after 60 seconds. Between fork
    // and execl the child still carries the name of the test program, and a check made then would
    // look at the wrong name.
    CStandIn(const std::filesystem::path& file, std::u16string expectedName) {
        std::filesystem::copy_file("/bin/sleep", file);
        m_pid = fork();
        if (m_pid == 0) {
            execl(file.c_str(), file.c_str(), "600", nullptr);
            // Reached only if execl fails. _exit skips the exit handlers and stream buffers the
            // child inherited from the test process.
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pid > 0 && GetProcessImageName(Pid()) != expectedName &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~CStandIn() {
        // The guard matters: after a failed fork m_pid is -1, and kill with -1 signals every
        // process the caller may signal. The waitpid reaps the child, which ExpectNoChildLeft
        // would otherwise find in a later test of the same process.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    uint32_t Pid() const { return static_cast<uint32_t>(m_pid); }

private:
    pid_t m_pid = -1;
};

TEST_F(LaunchTest, MessengerCheckPostsTheMirrorHintForAMirroredVideoCallProgram) {
    // Ties the test to the file name of its own binary; renaming the binary means changing this
    // line.
    EXPECT_EQ(GetProcessImageName(static_cast<uint32_t>(getpid())), u"common_tests");
    EXPECT_EQ(GetProcessImageName(0x7FFFFFF0u), u"");

    // Stand-ins: one of the default list with its name in capitals, one whose name only
    // contains a listed name, and one that a registry list names.
    const CStandIn zoom(folder.Path() / "ZOOM", u"zoom");
    const CStandIn zoomer(folder.Path() / "zoomer", u"zoomer");
    const CStandIn viewer(folder.Path() / "velmora-view", u"velmora-view");
    struct Case {
        const char* name;
        std::string userHive;     // empty: no file
        std::string machineHive;  // empty: no file
        std::vector<uint32_t> posting;
    };
    const std::string mirrorOff =
        "[Software\\Microsoft\\MSNMessenger\\Webcam]\nmirrorimage=dword:00000000\n";
    const std::string list = "[SOFTWARE\\Quenlo\\Zorvik]\nmirrored_video_call_programs=";
    const Case cases[] = {
        {"the default list; a missing mirror switch counts as on", "", "", {zoom.Pid()}},
        {"the mirror switch off", mirrorOff, "", {}},
        {"the mirror switch on",
         "[Software\\Microsoft\\MSNMessenger\\Webcam]\nmirrorimage=1\n",
         "",
         {zoom.Pid()}},
        {"a mirror switch that is no number counts as on",
         "[Software\\Microsoft\\MSNMessenger\\Webcam]\nmirrorimage=on\n",
         "",
         {zoom.Pid()}},
        {"the machine's list replaces the default",
         "",
         list + " Velmora-View ; other\n",
         {viewer.Pid()}},
        {"the user's list comes first", list + "zoom;;\n", list + "velmora-view\n", {zoom.Pid()}},
        {"an empty list names none", list + "\n", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go first so that no setting leaks from the case before. Removing a file that
        // does not exist is not an error here.
        std::filesystem::remove(folder.Path() / "config/zorvik/registry.ini");
        std::filesystem::remove(folder.Path() / "machine.ini");
        if (!c.userHive.empty()) {
            folder.Write("config/zorvik/registry.ini", c.userHive);
        }
        if (!c.machineHive.empty()) {
            folder.Write("machine.ini", c.machineHive);
        }
        std::vector<uint32_t> posting;
        // The test's own process is the control that no list names. Process numbers are collected
        // in this order, which the expected vectors must follow.
        for (uint32_t pid : {zoom.Pid(), zoomer.Pid(), viewer.Pid(), uint32_t(getpid())}) {
            int hints = 0;
            // The counter is read right after the call, so the hint has to be posted before
            // MessengerCheck returns, and just once.
            MessengerCheck(pid, [&] { ++hints; });
            if (hints != 0) {
                EXPECT_EQ(hints, 1);
                posting.push_back(pid);
            }
        }
        EXPECT_EQ(posting, c.posting);
    }
}

}  // namespace

}  // namespace zorvik
