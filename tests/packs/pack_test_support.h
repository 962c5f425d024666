// Shared by the installer tests: the packs made by make_packs.py, a run of the installer with
// answered message boxes (installer_probe) and folder snapshots.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/child_process.h"

namespace zorvik {

namespace packtest {

namespace fs = std::filesystem;

// The folder of packs made once per test program (see make_packs.py); empty when making failed.
const fs::path& PacksFolder();

// Every entry below a folder, hidden ones too: relative path -> content ("<folder>" for a
// folder, "-> target" for a link). Empty for a missing folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder);

std::string ReadAll(const fs::path& path);

// One message box the installer showed: its string id, kind, caption ("pack"/"flash") and text.
struct Box {
    unsigned id = 0;
    std::string kind;
    std::string caption;
    std::string text;
};

struct ProbeRun {
    std::vector<Box> boxes;
    int exitStatus = -1;  // as from waitpid
    std::vector<unsigned> Ids() const;
};

// The user of a test: their data folder (user scripts folder below it) and config folder with
// the test key trusted.
class CTestUser {
public:
    explicit CTestUser(const fs::path& home);
    const fs::path& Home() const { return m_home; }
    fs::path ScriptsFolder() const { return m_home / "data/zorvik/scripts"; }
    Environment Env(const Environment& more = {}) const;

    // Runs installer_probe with these arguments and answers, waits for it.
    ProbeRun Install(const std::vector<std::string>& arguments, const std::string& answers = "",
                     const Environment& more = {}) const;
    // Starts it and returns at once (the log is read with ReadLog).
    std::unique_ptr<CChildProcess> Start(const std::vector<std::string>& arguments,
                                         const std::string& answers,
                                         const Environment& more = {}) const;
    std::vector<Box> ReadLog() const;

private:
    fs::path m_home;
};

std::string ProbePath();
std::string StageDir();

}  // namespace packtest

}  // namespace zorvik
