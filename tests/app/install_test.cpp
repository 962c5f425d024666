// `cmake --install` puts the same application folder as the stage below the prefix and writes
// the local machine hive naming it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/app/child_process.h"

namespace zorvik {

namespace {

namespace fs = std::filesystem;

// Python's bytecode caches are left out: the interpreter writes them beside every module it
// imports from the stage (unless PYTHONDONTWRITEBYTECODE is set), and installing never copies them.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        if (entry->path().filename() == "__pycache__") {
            entry.disable_recursion_pending();
            continue;
        }
        files.insert(fs::relative(entry->path(), root).string());
    }
    return files;
}

TEST(Install, WithDestdirHoldsTheStagedTreeAndItsRegistry) {
    QTemporaryDir destdir;
    ASSERT_TRUE(destdir.isValid());
    const fs::path root = destdir.path().toStdString();
    CChildProcess install(ZORVIK_CMAKE_COMMAND, TestEnvironment({{"DESTDIR", root.string()}}),
                          {"--install", ZORVIK_BUILD_DIR, "--prefix", "/usr"});
    const std::optional<int> status = install.WaitForExit(std::chrono::seconds(240));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    const std::string appdir = "/usr/" ZORVIK_INSTALL_APPDIR;
    std::set<std::string> staged = FilesBelow(std::getenv("ZORVIK_STAGE_DIR"));
    staged.erase("registry.ini");  // the stage's own hive; an installation has /etc/zorvik's
    EXPECT_EQ(FilesBelow(root / appdir.substr(1)), staged);
    for (const char* folder : {"modules", "skins", "scripts", "art"})
        EXPECT_TRUE(staged.count(folder)) << folder;

    std::ifstream registry(root / "etc/zorvik/registry.ini");
    std::stringstream text;
    text << registry.rdbuf();
    EXPECT_EQ(text.str(), "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + appdir + "\n");
}

}  // namespace

}  // namespace zorvik
