/*
 * Checks that settings written by WriteSettings come back through ReadSettings, and pins the exact
 * text of settings.txt and how odd content is read. Each test gets a fresh temporary folder that
 * XDG_DATA_HOME points to, so the user's own settings stay out of play. Describe flattens a record
 * into one string, which lets a single comparison cover the flags, the numbers and the script
 * list. A test either writes a record and reads it back, or puts handmade text in place and
 * compares what the reader made of it.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/file_read.h"
#include "common/user_folders.h"
#include "tests/common/temp_folder.h"

namespace zorvik {

namespace {

// The values follow the order of the keys in the file, except that debug_controls comes before the
// scripts here and after them there. A default record gives "1 0 0 1 0 0 0 0 0 1 1 0 " with a
// trailing space, and each script adds (age,path). The expected strings below depend on this
// order.
std::string Describe(const SettingsRecord& r) {
    std::string s;
    for (int v :
         {int(r.tips_show), r.tip_index, int(r.face_tracking), r.zoom_level,
          int(r.show_face_location), int(r.noise_filter), int(r.solarize), int(r.inverse),
          int(r.edge_detection), int(r.auto_popup), int(r.first_run), int(r.debug_controls)}) {
        s += std::to_string(v) + " ";
    }
    for (const SettingsScript& script : r.scripts) {
        s += "(" + std::to_string(script.age) + "," + script.path + ")";
    }
    return s;
}

class SettingsTest : public ::testing::Test {
protected:
    // home is declared before dataHome, so the folder exists when its path goes into the variable,
    // and the variable is restored before the folder is deleted. CreateUserFolders must come after
    // both, because its location follows the variable.
    SettingsTest() : dataHome("XDG_DATA_HOME", home.Path().string()) { CreateUserFolders(); }
    std::filesystem::path SettingsFile() const { return home.Path() / "zorvik/settings.txt"; }
    void WriteFile(const std::string& content) const { home.Write("zorvik/settings.txt", content); }
    // Starts from a fresh record, since reading leaves keys it does not find unchanged and appends
    // to the scripts already there.
    SettingsRecord ReadBack() const {
        SettingsRecord record;
        ReadSettings(record);
        return record;
    }

    TempFolder home;
    ScopedEnv dataHome;
};

TEST_F(SettingsTest, UserFoldersFollowXdgDataHome) {
    EXPECT_EQ(GetUserDataFolder(), home.Wide() + u"/zorvik");
    EXPECT_EQ(GetUserScriptsFolder(), home.Wide() + u"/zorvik/scripts");
    EXPECT_EQ(GetSettingsFilePath(), home.Wide() + u"/zorvik/settings.txt");
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "zorvik/scripts"));

    TempFolder fakeHome;
    ScopedEnv homeVariable("HOME", fakeHome.Path().string());
    // An empty or relative value counts as unset, so the folder falls back to .local/share below
    // HOME.
    for (const char* unusable : {"", "relative/path"}) {
        ScopedEnv relative("XDG_DATA_HOME", unusable);
        EXPECT_EQ(GetUserDataFolder(), fakeHome.Wide() + u"/.local/share/zorvik");
    }
}

TEST_F(SettingsTest, WrittenFileHasTheExactLinesAndReadsBackTheSame) {
    SettingsRecord record;
    record.tips_show = false;
    record.tip_index = 7;
    record.face_tracking = true;
    record.zoom_level = 2;
    record.show_face_location = true;
    record.noise_filter = true;
    record.auto_popup = false;
    record.first_run = false;
    record.debug_controls = true;
    record.scripts = {{3, "/usr/lib/zorvik/scripts/Party Hat"}, {-1, "K\xc3\xa4se"}, {0, ""}};
    ASSERT_TRUE(WriteSettings(record));
    EXPECT_EQ(ReadFileToStringW(SettingsFile().u16string()),
              "tips_show = 0\ntip_index = 7\nface_tracking = 1\nzoom_level = 2\n"
              "show_face_location = 1\nnoise_filter = 1\nsolarize = 0\ninverse = 0\n"
              "edge_detection = 0\nauto_popup = 0\nfirst_run = 0\n"
              "script = (3, \"/usr/lib/zorvik/scripts/Party Hat\")\n"
              "script = (-1, \"K\xc3\xa4se\")\nscript = (0, \"\")\ndebug_controls = 1\n");
    // The empty path is written, and reading it ends the list and misses debug_controls.
    record.scripts.pop_back();
    record.debug_controls = true;
    ASSERT_TRUE(WriteSettings(record));
    EXPECT_EQ(Describe(ReadBack()), Describe(record));

    // The line is written only when the flag is set; its absence reads back as false, the default.
    record.debug_controls = false;
    ASSERT_TRUE(WriteSettings(record));
    EXPECT_EQ(ReadFileToStringW(SettingsFile().u16string()).find("debug_controls"),
              std::string::npos);
}

TEST_F(SettingsTest, ReadingFollowsTheFormattedInputRules) {
    // Every key that precedes the scripts, at its default value, so a case can append script lines
    // and expect the defaults plus its own entries.
    const std::string head =
        "tips_show = 1\ntip_index = 0\nface_tracking = 0\nzoom_level = 1\n"
        "show_face_location = 0\nnoise_filter = 0\nsolarize = 0\ninverse = 0\n"
        "edge_detection = 0\nauto_popup = 1\nfirst_run = 1\n";
    const std::string defaults = Describe(SettingsRecord());
    struct Case {
        const char* what;
        std::string file;
        std::string expected;
    };
    // Keys are looked for in one fixed order and a missing one is passed over: with zoom_level = 2
    // ahead of tips_show = 0, zoom becomes 2 but tips_show stays 1, because its turn has gone.
    // After the empty path of age 4 the list is (3,a)(4,), and neither (5,b) nor debug_controls =
    // 1 is taken.
    const Case cases[] = {
        {"only tips_show", "tips_show = 0\n", "0 0 0 1 0 0 0 0 0 1 1 0 "},
        {"zoom 5 kept as read", "tips_show = 1\ntip_index = 4\nface_tracking = 1\nzoom_level = 5\n",
         "1 4 1 5 0 0 0 0 0 1 1 0 "},
        {"out of order: keys too late keep their values", "zoom_level = 2\ntips_show = 0\n",
         "1 0 0 2 0 0 0 0 0 1 1 0 "},
        {"a foreign line stops every later key", "tips_show = 0\ncolour = red\nzoom_level = 2\n",
         "0 0 0 1 0 0 0 0 0 1 1 0 "},
        {"no space around '=' still matches", "tips_show=0\ntip_index=3\n",
         "0 3 0 1 0 0 0 0 0 1 1 0 "},
        {"booleans are any non-zero", "tips_show = 0\ntip_index = 0\nface_tracking = -4\n",
         "0 0 1 1 0 0 0 0 0 1 1 0 "},
        {"empty path adds an entry and ends the list",
         head +
             "script = (3, \"a\")\nscript = (4, \"\")\nscript = (5, \"b\")\ndebug_controls = 1\n",
         defaults + "(3,a)(4,)"},
        {"debug_controls after the scripts", head + "script = (2, \"x y\")\ndebug_controls = 1\n",
         "1 0 0 1 0 0 0 0 0 1 1 1 (2,x y)"},
        {"over-long path is dropped, not cut",
         head + "script = (1, \"a\")\nscript = (2, \"" + std::string(300, 'p') + "\")\n",
         defaults + "(1,a)"},
        {"path of exactly 249 bytes is kept",
         head + "script = (2, \"" + std::string(249, 'p') + "\")\n",
         defaults + "(2," + std::string(249, 'p') + ")"},
        {"empty file", "", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file);
        EXPECT_EQ(Describe(ReadBack()), c.expected);
    }
}

TEST_F(SettingsTest, ReadingAppendsToTheListAndAMissingFileChangesNothing) {
    SettingsRecord record;
    // Differs from the default of 1, so a read that reset the record for a missing file would
    // show.
    record.zoom_level = 9;
    record.scripts = {{1, "kept"}};
    ReadSettings(record);
    EXPECT_EQ(Describe(record), "1 0 0 9 0 0 0 0 0 1 1 0 (1,kept)");

    WriteFile(
        "tips_show = 1\ntip_index = 0\nface_tracking = 0\nzoom_level = 0\n"
        "show_face_location = 0\nnoise_filter = 0\nsolarize = 0\ninverse = 0\n"
        "edge_detection = 0\nauto_popup = 1\nfirst_run = 1\nscript = (2, \"new\")\n");
    // Overwrites zoom_level 9 with 0 but keeps (1,kept) and puts (2,new) behind it.
    ReadSettings(record);
    EXPECT_EQ(Describe(record), "1 0 0 0 0 0 0 0 0 1 1 0 (1,kept)(2,new)");
}

TEST_F(SettingsTest, WritingLeavesOutUnreadablePathsAndFailsWithoutDebris) {
    SettingsRecord record;
    // A quote inside a path would end it early on reading, and 250 bytes is one more than the 249
    // the reader keeps. Both entries are left out of the file, so the reader still gets to
    // (3,fine) and debug_controls.
    record.scripts = {{1, "say \"hi\""}, {2, std::string(250, 'x')}, {3, "fine"}};
    record.debug_controls = true;
    ASSERT_TRUE(WriteSettings(record));
    SettingsRecord back = ReadBack();
    EXPECT_EQ(Describe(back), "1 0 0 1 0 0 0 0 0 1 1 1 (3,fine)");

    // settings.txt cannot be replaced (a folder is in the way): false, nothing left behind.
    std::filesystem::remove(SettingsFile());
    // Write creates the parent folders, so settings.txt itself becomes a folder that is not empty.
    home.Write("zorvik/settings.txt/blocker", "");
    EXPECT_FALSE(WriteSettings(record));
    // The iterator does not descend, so blocker is not counted; a third entry would be a leftover
    // of the failed write.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(home.Path() / "zorvik")) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // scripts and settings.txt

    ScopedEnv gone("XDG_DATA_HOME", (home.Path() / "missing").string());
    EXPECT_FALSE(WriteSettings(record));
}

}  // namespace

}  // namespace zorvik
