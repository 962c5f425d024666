// COutputFile: a regular file is replaced only when the writing is complete, keeping its mode and
// its links; a device or a fifo is written as it is and stays what it is; what may not be written
// is left alone.
#include "common/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool Write(COutputFile& output, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), output.Stream()) == text.size();
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode;
}

// Only the named files are in the folder: no temporary file is left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, ARegularFileIsReplacedWhenCompleteWithItsModeAndThroughItsLink) {
    struct Case {
        const char* what;
        bool exists;
        mode_t mode;
        bool throughLink;
    };
    const Case cases[] = {
        {"a new file", false, 0644, false},
        {"an existing file of mode 0600", true, 0600, false},
        {"an existing file of mode 0664", true, 0664, false},
        {"a link to a file", true, 0640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path file = folder.Path() / "video.y4m";
        const fs::path link = folder.Path() / "link.y4m";
        if (c.exists) {
            folder.Write("video.y4m", "old");
            fs::permissions(file, static_cast<fs::perms>(c.mode));
        }
        if (c.throughLink) {
            fs::create_symlink(file, link);
        }
        const fs::path named = c.throughLink ? link : file;
        COutputFile output;
        ASSERT_TRUE(output.Open(named.string())) << output.Error();
        EXPECT_FALSE(output.IsDirect());
        ASSERT_TRUE(Write(output, "new content"));
        std::fflush(output.Stream());
        EXPECT_EQ(fs::exists(file) ? ReadAll(file) : "", c.exists ? "old" : "")
            << "nothing shows before the writing is complete";
        ASSERT_TRUE(output.Commit()) << output.Error();
        EXPECT_EQ(ReadAll(file), "new content");
        EXPECT_EQ(ModeOf(file) & 07777, c.mode);
        if (c.throughLink) {
            EXPECT_TRUE(S_ISLNK(ModeOf(link))) << "the link stays a link";
        }
        EXPECT_EQ(Names(folder.Path()).size(), c.throughLink ? 2u : 1u);
    }
}

TEST(OutputFile, AnUncompletedOrRefusedWriteLeavesTheOldFile) {
    TempFolder folder;
    const fs::path file = folder.Write("video.y4m", "old");
    {
        COutputFile output;
        ASSERT_TRUE(output.Open(file.string()));
        ASSERT_TRUE(Write(output, "half"));
    }  // never completed
    EXPECT_EQ(ReadAll(file), "old");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"video.y4m"});

    COutputFile output;
    EXPECT_FALSE(output.Open(folder.Path().string()));
    EXPECT_NE(output.Error().find("folder"), std::string::npos) << output.Error();
    if (::geteuid() != 0) {  // root may write anything
        fs::permissions(file, fs::perms::owner_read);
        EXPECT_FALSE(output.Open(file.string())) << "a read-only file is not replaced";
        EXPECT_EQ(ReadAll(file), "old");
        EXPECT_EQ(ModeOf(file) & 07777, 0400u);
    }
}

// A character device: as root a null device of the test's own (so that a fault cannot replace
// the system's), else /dev/null itself, which only root could replace.
TEST(OutputFile, ADeviceIsWrittenAsItIsAndStaysADevice) {
    TempFolder folder;
    std::string device = "/dev/null";
    if (::geteuid() == 0) {
        device = (folder.Path() / "null").string();
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(device.c_str(), &before), 0);
    COutputFile output;
    ASSERT_TRUE(output.Open(device)) << output.Error();
    EXPECT_TRUE(output.IsDirect());
    ASSERT_TRUE(Write(output, std::string(100000, 'x')));
    ASSERT_TRUE(output.Commit()) << output.Error();
    struct stat after {};
    ASSERT_EQ(::stat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (::geteuid() == 0) {
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"null"});
    }
}

// Another process reads the fifo and gets every byte; the fifo stays a fifo. Without a reader,
// an open that must not wait is refused at once.
TEST(OutputFile, AFifoIsWrittenToTheProcessThatReadsIt) {
    TempFolder folder;
    const fs::path fifo = folder.Path() / "video.y4m";
    const fs::path copy = folder.Path() / "copy";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    COutputFile refused;
    EXPECT_FALSE(refused.Open(fifo.string(), false));
    EXPECT_NE(refused.Error().find("no program reads"), std::string::npos) << refused.Error();

    const std::string content(300000, 'v');  // more than a pipe holds
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::execlp("sh", "sh", "-c",
                 ("cat '" + fifo.string() + "' > '" + copy.string() + "'").c_str(), nullptr);
        ::_exit(127);
    }
    {
        COutputFile output;
        ASSERT_TRUE(output.Open(fifo.string())) << output.Error();  // waits for the reader
        EXPECT_TRUE(output.IsDirect());
        ASSERT_TRUE(Write(output, content));
        ASSERT_TRUE(output.Commit()) << output.Error();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(copy), content);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

}  // namespace

}  // namespace zorvik
