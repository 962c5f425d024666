// Writing a whole file (settings.txt, the orientation store, the autostart entry): replaced through
// a temporary file only where the old file may be replaced, written in place or left alone
// otherwise (COutputFile's own cases are in output_file_test.cpp). The writes run as an ordinary
// user, so that file modes mean what they mean to one (as root the test forks and drops to the user
// "nobody").
#include "common/file_replace.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs `write` as an ordinary user and returns its answer. Every file below `folder` is handed to
// that user first.
bool WriteAsOrdinaryUser(const fs::path& folder, const std::function<bool()>& write) {
    if (geteuid() != 0) {
        return write();
    }
    // lchown changes a link itself and not its target. With chown, the case that links to
    // /dev/null would hand the device to nobody.
    EXPECT_EQ(lchown(folder.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        EXPECT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    const pid_t child = fork();
    if (child == 0) {
        // The groups go first: after setuid the process no longer has the right to change them.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            _exit(2);
        }
        // _exit skips the exit handlers and stream buffers copied from the parent. The exit code
        // is the only answer that comes back: 0 for true, 1 for false, 2 if the user could not be
        // changed. Variables that `write` sets in the child are lost.
        _exit(write() ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Follows links, and gives an empty string for a file that cannot be opened.
std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. Through a link,
// this is the mode of the target.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Gives 0 when there is no file. A link that leads nowhere counts as none too, because stat
// follows it.
ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

void MakeFile(const fs::path& path, const std::string& content, mode_t mode) {
    std::ofstream(path, std::ios::binary) << content;
    // Set explicitly, as the mode of a newly created file depends on the umask.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Names left behind in `folder` that are neither the case's own files nor known.
std::string Leftovers(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Matches names that go on after ".txt.", as a temporary file beside settings.txt would;
        // "settings.txt" and "other.txt" end too early to match.
        if (name.find(".txt.") != std::string::npos) {
            names += name + " ";
        }
    }
    return names;
}

// Longer than kNew on purpose: a write in place that did not shorten the file would leave a tail
// of the old text.
const char kOld[] = "tips_show = 0\ntip_index = 7\nthe user's settings, longer than the new ones\n";
const char kNew[] = "tips_show = 1\n";

struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> setUp;  // makes settings.txt
    bool written;                                       // what ReplaceFileContent answers
    const char* content;  // settings.txt (through its links) afterwards; null: not a file
    mode_t mode;          // and its mode
    // How the inode before the write compares with the one after: different, the same, or none
    // before.
    enum { kReplaced, kSameFile, kNew } identity;
    std::function<void(const fs::path& folder)> check = [](const fs::path&) {};
};

// googletest finds this by the argument's type and prints the name in its messages instead of the
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class FileReplaceCases : public ::testing::TestWithParam<Case> {};

TEST_P(FileReplaceCases, KeepsWhatTheOldFileHeldAndWas) {
    const Case& c = GetParam();
    TempFolder temp;
    const fs::path folder = temp.Path() / "data";
    // A folder of its own, so that a case can make it read-only without touching the temporary
    // folder around it.
    fs::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const fs::path settings = folder / "settings.txt";
    c.setUp(folder);
    const ino_t before = InodeOf(settings);

    const bool written =
        WriteAsOrdinaryUser(temp.Path(), [&] { return ReplaceFileContent(settings, kNew); });
    chmod(folder.c_str(), 0755);  // the read-only folder case, so that it can be looked into

    EXPECT_EQ(written, c.written);
    // Null also keeps Content away from the fifo, where opening it to read would wait for a
    // writer.
    if (c.content) {
        EXPECT_EQ(Content(settings), c.content);
        EXPECT_EQ(ModeOf(settings), c.mode);
    }
    switch (c.identity) {
        case Case::kReplaced:
            // A temporary file exists beside the old one until it takes its place, so the two
            // cannot share an inode number.
            EXPECT_NE(InodeOf(settings), before) << "not replaced";
            break;
        case Case::kSameFile:
            EXPECT_EQ(InodeOf(settings), before) << "the file was replaced";
            break;
        case Case::kNew:
            EXPECT_EQ(before, 0u);
            break;
    }
    EXPECT_EQ(Leftovers(folder), "");
    c.check(folder);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The mode is captured by value, because the inner function runs long after this call has
// returned.
const auto kPlain = [](mode_t mode) {
    return [mode](const fs::path& folder) { MakeFile(folder / "settings.txt", kOld, mode); };
};

INSTANTIATE_TEST_SUITE_P(
    Targets, FileReplaceCases,
    ::testing::Values(
        Case{"NewFile", [](const fs::path&) {}, true, kNew, 0644, Case::kNew},
        Case{"FileKeepsItsMode", kPlain(0600), true, kNew, 0600, Case::kReplaced},
        Case{"ReadOnlyFileIsLeftAlone", kPlain(0444), false, kOld, 0444, Case::kSameFile},
        Case{"UnreadableFileIsLeftAlone", kPlain(0), false, kOld, 0, Case::kSameFile},
        Case{"LinkTargetIsWrittenAndTheLinkStays",
             [](const fs::path& folder) {
                 // Content, mode and inode are read through the link, so the expected values are
                 // those of real.txt; the last check looks at the link itself.
                 MakeFile(folder / "real.txt", kOld, 0640);
                 fs::create_symlink("real.txt", folder / "settings.txt");
             },
             true, kNew, 0640, Case::kReplaced,
             [](const fs::path& folder) { EXPECT_TRUE(fs::is_symlink(folder / "settings.txt")); }},
        Case{"LinkToAMissingFileCreatesIt",
             [](const fs::path& folder) {
                 // The link exists but its target does not, so InodeOf gives 0 and the case counts
                 // as kNew.
                 fs::create_symlink(folder / "made.txt", folder / "settings.txt");
             },
             true, kNew, 0644, Case::kNew,
             [](const fs::path& folder) {
                 EXPECT_TRUE(fs::is_symlink(folder / "settings.txt"));
                 EXPECT_EQ(Content(folder / "made.txt"), kNew);
             }},
        Case{"FileInAReadOnlyFolderIsWrittenInPlace",
             [](const fs::path& folder) {
                 MakeFile(folder / "settings.txt", kOld, 0644);
                 // No temporary file can be made in this folder, yet the file itself may be
                 // written, which leaves writing in place.
                 ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
             },
             true, kNew, 0644, Case::kSameFile},
        Case{"HardLinkedFileIsWrittenInPlace",
             [](const fs::path& folder) {
                 MakeFile(folder / "settings.txt", kOld, 0644);
                 // Replacing settings.txt would part the two names and leave the old text in
                 // other.txt.
                 fs::create_hard_link(folder / "settings.txt", folder / "other.txt");
             },
             true, kNew, 0644, Case::kSameFile,
             [](const fs::path& folder) { EXPECT_EQ(Content(folder / "other.txt"), kNew); }},
        Case{"FifoWithoutReaderIsRefused",
             [](const fs::path& folder) {
                 // With no reader, an ordinary open for writing would block and the test would
                 // hang.
                 ASSERT_EQ(mkfifo((folder / "settings.txt").c_str(), 0644), 0);
             },
             false, nullptr, 0, Case::kSameFile,
             [](const fs::path& folder) { EXPECT_TRUE(fs::is_fifo(folder / "settings.txt")); }},
        Case{"DeviceIsWrittenDirectly",
             [](const fs::path& folder) {
                 // The unchanged inode is that of the device, reached through the link.
                 fs::create_symlink("/dev/null", folder / "settings.txt");
             },
             true, nullptr, 0, Case::kSameFile,
             [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
        Case{"FolderInTheWayIsRefused",
             [](const fs::path& folder) { fs::create_directory(folder / "settings.txt"); }, false,
             nullptr, 0, Case::kSameFile}),
    CaseName);

}  // namespace

}  // namespace zorvik
