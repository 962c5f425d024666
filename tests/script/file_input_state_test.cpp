// The file-input dialog's state: the recent files and the new-file flag, and the per-script
// .file_input.cfg written and read back through real files, including damaged and foreign ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "tests/common/temp_folder.h"
#include "zorvik/script/file_input_state.h"

namespace zorvik {

namespace {

// Checks the dialog state without interpreter or engine: choosing files changes the recent list
// and the new-file flag, and the settings text is applied, saved and loaded again. Files go below
// a temporary data folder that the fixture puts in the environment, and are compared byte for
// byte, line breaks included. The parsing cases work on strings alone, while the damaged and
// blocked cases go through real files.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(FileInputChoices, SameFileMovesToTheFrontAndTheSixteenthDropsTheOldest) {
    FileInputState state;
    EXPECT_EQ(state.CurrentFile(), QString());
    state.SetFileName(QString());
    EXPECT_FALSE(state.TakeNewFile()) << "an empty path is ignored";

    state.SetFileName(QStringLiteral("/p/a.png"));
    state.SetFileName(QStringLiteral("/p/b.png"));
    // Two choices were made since the last take, yet only one true comes out: it is a flag, not a
    // counter.
    EXPECT_TRUE(state.TakeNewFile());
    EXPECT_FALSE(state.TakeNewFile()) << "once per choice";
    state.SetFileName(QStringLiteral("/p/a.png"));
    EXPECT_TRUE(state.TakeNewFile()) << "the same file again is a new choice";
    EXPECT_EQ(state.recentFiles, (QStringList{"/p/a.png", "/p/b.png"}));
    state.SetFileName(QStringLiteral("/p/A.png"));
    EXPECT_EQ(state.recentFiles.size(), 3) << "compared case-sensitively";

    // Of the 20 paths 0 to 19 the newest 15 stay, so 19 is in front, 5 is last, and the three /p/
    // entries are gone.
    for (int i = 0; i < 20; ++i) {
        state.SetFileName(QStringLiteral("/q/%1.jpg").arg(i));
    }
    EXPECT_EQ(state.recentFiles.size(), kRecentFileLimit);
    EXPECT_EQ(state.CurrentFile(), QStringLiteral("/q/19.jpg"));
    EXPECT_EQ(state.recentFiles.back(), QStringLiteral("/q/5.jpg"));
}

class FileInputFiles : public testing::Test {
protected:
    // Spells out the expected location independently of the tested code, so a change of the folder
    // layout shows up here.
    std::filesystem::path Config(const std::string& script) const {
        return home.Path() / "zorvik" / "scripts" / script / ".file_input.cfg";
    }
    // Must stay declared before dataHome, whose initializer reads its path. Members are destroyed
    // in reverse order, so the folder also outlives the environment setting that points to it.
    TempFolder home;
    ScopedEnv dataHome{"XDG_DATA_HOME", home.Path().string()};
};

TEST_F(FileInputFiles, RoundTripWithAndWithoutTheRecentFiles) {
    FileInputState state;
    state.left = 300;
    state.top = 200;
    state.stretch = true;
    // The semicolon, comma, spaces and non-ASCII letter show that a file line is taken whole,
    // unlike the settings lines that end in a semicolon.
    state.SetFileName(QStringLiteral("/home/u/Bilder/Straße; am Meer, 1.png"));
    state.SetFileName(QStringLiteral("/home/u/movie.swf"));
    SaveFileInputConfig(QStringLiteral("slides"), true, state);
    EXPECT_EQ(ReadAll(Config("slides")),
              "xpos: 300;\nypos: 200;\nstretch: 1;\nslideshow: 0;\n/home/u/movie.swf\n"
              "/home/u/Bilder/Straße; am Meer, 1.png\n");
    FileInputState back;
    LoadFileInputConfig(QStringLiteral("slides"), true, back);
    EXPECT_EQ(back.recentFiles, state.recentFiles);
    EXPECT_TRUE(back.stretch);
    EXPECT_FALSE(back.slideshow);
    EXPECT_EQ(back.left, 300);
    EXPECT_EQ(back.top, 200);
    // Loading a list is not a choice by the user, so the flag stays down even though the saved
    // state had it set.
    EXPECT_FALSE(back.newFile);

    SaveFileInputConfig(QStringLiteral("slides"), false, state);
    EXPECT_EQ(ReadAll(Config("slides")), "xpos: 300;\nypos: 200;\nstretch: 1;\nslideshow: 0;\n")
        << "exactly four lines";
    FileInputState without;
    // Loads with the files wanted, so an empty list proves that the save left them out and not
    // that the load skipped them.
    LoadFileInputConfig(QStringLiteral("slides"), true, without);
    EXPECT_TRUE(without.recentFiles.isEmpty());
}

TEST_F(FileInputFiles, RecentFileLinesAsTheyStandInTheFile) {
    struct Case {
        const char* name;
        std::string file;
        bool keepFiles;
        QStringList files;
    };
    const std::string head = "xpos: 1;\nypos: 2;\nstretch: 0;\nslideshow: 1;\n";
    // Whatever follows the fourth line break is a file, one per line. A final break only ends its
    // line, so "/a.png\n\n/b.png\n" gives three entries, not four. With two breaks "/a.png" is
    // still the third line and is dropped. The 20 bare breaks give 20 empty entries: the limit and
    // the removal of duplicates belong to SetFileName, not to reading.
    const std::vector<Case> cases = {
        {"last line without a break", head + "/a.png\n/b.png", true, {"/a.png", "/b.png"}},
        {"empty line between breaks", head + "/a.png\n\n/b.png\n", true, {"/a.png", "", "/b.png"}},
        {"no files kept", head + "/a.png\n", false, {}},
        {"fewer than four lines", "xpos: 1;\nypos: 2;\n/a.png", true, {}},
        {"duplicates and more than 15 read as they are", head + std::string(20, '\n'), true,
         QStringList(20, QString())},
    };
    for (const Case& c : cases) {
        FileInputState state;
        ApplyFileInputConfig(c.file, c.keepFiles, state);
        EXPECT_EQ(state.recentFiles, c.files) << c.name;
    }
}

TEST_F(FileInputFiles, DamagedOrForeignFilesKeepTheDefaultsAndAreRewrittenWhole) {
    // The explicit length of 8 keeps the leading zero byte, at which a plain C string would end.
    // That content has four line breaks, so its last two bytes are read as a recent file; the
    // foreign one ends at its fourth break and yields none.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"binary", std::string("\0\xff\n\n\n\n\xc3\x28", 8)},
        {"numbers too large", "xpos: 99999999999;\nstretch: x;\n"},
        {"foreign", "[Desktop Entry]\nName=Other\nExec=true\nType=Application\n"},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        home.Write("zorvik/scripts/damaged/.file_input.cfg", content);
        FileInputState state;
        LoadFileInputConfig(QStringLiteral("damaged"), true, state);
        // The oversized xpos must leave 0, not a clamped or wrapped number, just as the value x
        // leaves stretch off.
        EXPECT_EQ(state.left, 0);
        EXPECT_FALSE(state.stretch);
        SaveFileInputConfig(QStringLiteral("damaged"), true, state);
        // Comparing with the complete expected text shows that nothing of the old content is left
        // behind.
        EXPECT_EQ(ReadAll(Config("damaged")), FileInputConfigText(state, true));
        FileInputState again;
        LoadFileInputConfig(QStringLiteral("damaged"), true, again);
        EXPECT_EQ(again.recentFiles, state.recentFiles) << "what was written reads back the same";
    }
}

TEST_F(FileInputFiles, AFileThatCannotBeWrittenIsAClearError) {
    // A plain file stands where the script's folder belongs, so the folder for the settings file
    // cannot be created.
    home.Write("zorvik/scripts/blocked", "not a folder");
    FileInputState state;
    for (const char* script : {"blocked", "../escape", ""}) {
        try {
            SaveFileInputConfig(QString::fromLatin1(script), false, state);
            ADD_FAILURE() << "no error for " << script;
        } catch (const CBadParam& error) {
            EXPECT_STREQ(error.what(), "ERROR CFileInput::CloseWindow() Can not open File.");
        }
    }
    // The failed saves must leave no trace: the blocking file keeps its content, and "../escape"
    // creates no folder beside scripts.
    EXPECT_EQ(ReadAll(home.Path() / "zorvik" / "scripts" / "blocked"), "not a folder");
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "zorvik" / "escape"));
}

}  // namespace

}  // namespace zorvik
