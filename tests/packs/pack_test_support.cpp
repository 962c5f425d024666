/*
 * Runs the installer probe as a child process for a test user and turns what it leaves behind into
 * values a test can compare. The user's folders are laid out first; a start then clears the old
 * box log and passes the answers through the environment, and the log is parsed into boxes
 * afterwards. The packs come from a Python script that runs on first use and serves the whole test
 * program. Snapshots flatten a folder into a map, so two states compare with ==.
 */
#include "tests/packs/pack_test_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorvik {

namespace packtest {

std::string StageDir() {
    return std::getenv("ZORVIK_STAGE_DIR");
}

std::string ProbePath() {
    return ZORVIK_INSTALLER_PROBE;
}

const fs::path& PacksFolder() {
    // The lambda runs on the first call only, so a failed making is remembered as an empty path
    // and not tried again.
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path() / ("zorvik-test-packs-" + std::to_string(::getpid()));
        fs::remove_all(made);
        CChildProcess maker(
            "/usr/bin/python3", TestEnvironment({}),
            {std::string(std::getenv("ZORVIK_SOURCE_DIR")) + "/tests/packs/make_packs.py",
             StageDir() + "/modules", made.string()});
        const std::optional<int> status = maker.WaitForExit(std::chrono::seconds(120));
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            return fs::path();
        }
        // Removed when the test program ends.
        static struct Cleanup {
            // A copy of its own: `folder` finishes construction after `cleanup` and is therefore
            // destroyed before it.
            fs::path path;
            ~Cleanup() {
                // The overload with an error code does not report failures by throwing, which
                // would end the program from a destructor.
                std::error_code error;
                fs::remove_all(path, error);
            }
        } cleanup{made};
        return made;
    }();
    return folder;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return entries;
    }
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        // Links are tested first because is_directory() follows them and would record a link to a
        // folder as "<folder>".
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[name] = "<folder>";
        } else {
            entries[name] = ReadAll(it->path());
        }
    }
    return entries;
}

std::vector<unsigned> ProbeRun::Ids() const {
    std::vector<unsigned> ids;
    for (const Box& box : boxes) {
        ids.push_back(box.id);
    }
    return ids;
}

CTestUser::CTestUser(const fs::path& home) : m_home(home) {
    fs::create_directories(m_home / "config/zorvik");
    fs::create_directories(ScriptsFolder());
    // Without packs the user is still made, only without a trusted_keys file.
    if (!PacksFolder().empty()) {
        fs::copy_file(PacksFolder() / "trusted_keys", m_home / "config/zorvik/trusted_keys",
                      fs::copy_options::overwrite_existing);
    }
}

Environment CTestUser::Env(const Environment& more) const {
    Environment environment = {
        {"ZORVIK_MACHINE_REGISTRY", StageDir() + "/registry.ini"},
        {"XDG_DATA_HOME", (m_home / "data").string()},
        {"XDG_CONFIG_HOME", (m_home / "config").string()},
        {"HOME", m_home.string()},
        {"PROBE_LOG", (m_home / "boxes.log").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    // Applied last, so a caller's value replaces the default of the same name.
    for (const auto& [name, value] : more) {
        environment[name] = value;
    }
    return TestEnvironment(environment);
}

std::unique_ptr<CChildProcess> CTestUser::Start(const std::vector<std::string>& arguments,
                                                const std::string& answers,
                                                const Environment& more) const {
    // A log left by an earlier run would otherwise be read as boxes of this one.
    fs::remove(m_home / "boxes.log");
    Environment environment = more;
    environment["PROBE_ANSWERS"] = answers;
    return std::make_unique<CChildProcess>(ProbePath(), Env(environment), arguments);
}

ProbeRun CTestUser::Install(const std::vector<std::string>& arguments, const std::string& answers,
                            const Environment& more) const {
    std::unique_ptr<CChildProcess> probe = Start(arguments, answers, more);
    ProbeRun run;
    // A probe still running after 120 seconds gives -1.
    run.exitStatus = probe->WaitForExit(std::chrono::seconds(120)).value_or(-1);
    run.boxes = ReadLog();
    return run;
}

std::vector<Box> CTestUser::ReadLog() const {
    std::vector<Box> boxes;
    std::ifstream log(m_home / "boxes.log");
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        Box box;
        // Id, kind and caption are single words and the rest of the line is the text: "7 ask pack
        // Replace it?" gives 7, "ask", "pack" and "Replace it?".
        words >> box.id >> box.kind >> box.caption;
        std::getline(words >> std::ws, box.text);
        boxes.push_back(box);
    }
    return boxes;
}

}  // namespace packtest

}  // namespace zorvik
