// The scripts tree over folders of the tests' own, and the slot rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "zorvik/ui/scripts/anim_slots.h"
#include "zorvik/ui/scripts/script_entry.h"

namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/zorvik-scripts-XXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteAnimation(const std::string& folder, const std::string& cfg) {
    fs::create_directories(folder);
    std::ofstream(folder + "/script.cfg") << cfg;
}

ScriptEntry Entry(const std::string& name) {
    ScriptEntry e;
    e.folder = "/anims/" + name;
    e.script = "main.py";
    return e;
}

std::vector<ScriptEntry> Entries(int n) {
    std::vector<ScriptEntry> list;
    for (int i = 0; i < n; ++i) {
        list.push_back(Entry("a" + std::to_string(i)));
    }
    return list;
}

std::string PathOf(int i) {
    return Entry("a" + std::to_string(i)).ScriptPath();
}

}  // namespace

TEST(ScriptConfig, ValuesAndTheFirstOccurrenceRule) {
    const std::string text =
        "# an animation\n"
        "script: name = sticker.py;\n"
        "category: name = Emoticons, shown first\n"
        "button_idle: name = idle .png;\n"
        "button_highlighted: name = hi.png;\n"
        "button_highlighted: name = later.png;\n"
        "button_pressed: oops\n";
    const ScriptEntry e = ParseScriptConfig("/x/sticker", text);
    EXPECT_EQ(e.script, "sticker.py");
    EXPECT_EQ(e.category, "Emoticons") << "a comma ends the value too";
    EXPECT_EQ(e.buttonIdle, "idle .png") << "spaces before the terminator are kept";
    EXPECT_EQ(e.buttonHighlighted, "hi.png");
    EXPECT_EQ(e.buttonPressed, "") << "an entry that does not match is empty";
    EXPECT_EQ(e.ScriptPath(), "/x/sticker/sticker.py");
    EXPECT_EQ(ParseScriptConfig("/x/none", "category: name = Flags;").ScriptPath(), "/x/none/");
}

TEST(ScriptConfig, CategoriesMatchExactly) {
    EXPECT_EQ(CategoryNumber("Emoticons"), 1);
    EXPECT_EQ(CategoryNumber("emoticons"), kCategoryOther);
    EXPECT_EQ(CategoryNumber("Flash"), 11);
    EXPECT_EQ(CategoryNumber(""), kCategoryOther);
    EXPECT_STREQ(CategoryAt(0).name, "Show All");
    EXPECT_STREQ(CategoryAt(3).background, "art/greenwave_light.jpg");
}

TEST(ScriptsTree, UserFolderFirstOneLevelDeepTmpSkipped) {
    TempFolder user, app;
    WriteAnimation(user.Path() + "/mine", "script: name = mine.py;");
    WriteAnimation(user.Path() + "/half.tmp", "script: name = half.py;");
    WriteAnimation(user.Path() + "/deeper/inner", "script: name = inner.py;");
    fs::create_directories(user.Path() + "/no-config");
    WriteAnimation(app.Path() + "/b", "script: name = b.py;");
    WriteAnimation(app.Path() + "/a", "script: name = a.py;");
    WriteAnimation(app.Path(), "script: name = top.py;");  // directly in the scripts folder
    const auto list = ReadScriptsTreeIn({Utf8ToWide(user.Path()), Utf8ToWide(app.Path())});
    std::vector<std::string> paths;
    for (const auto& e : list) {
        paths.push_back(e.ScriptPath());
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{user.Path() + "/mine/mine.py", app.Path() + "/a/a.py",
                                        app.Path() + "/b/b.py", app.Path() + "/top.py"}));
    EXPECT_THROW(ReadScriptsTreeIn({u"/no/such/folder"}), CGLE);
}

TEST(AnimSlots, SlotCountRule) {
    EXPECT_EQ(CAnimSlots::SlotCountFor(3), 3);
    EXPECT_EQ(CAnimSlots::SlotCountFor(6), 6);
    EXPECT_EQ(CAnimSlots::SlotCountFor(7), 5);
    EXPECT_EQ(CAnimSlots::SlotCountFor(40), 5);
}

TEST(AnimSlots, SavedPairsPrunedThenListFills) {
    const auto list = Entries(8);
    std::vector<SettingsScript> saved = {{3, PathOf(4)}, {0, "/gone/x.py"}, {1, PathOf(6)},
                                         {9, PathOf(0)}, {2, PathOf(1)},    {4, PathOf(2)},
                                         {5, PathOf(3)}, {6, PathOf(5)}};
    CAnimSlots slots;
    slots.Assign(list, saved);
    ASSERT_EQ(slots.SlotCount(), 5);
    // Eight pairs: only the first six are visited, and the missing script goes.
    ASSERT_EQ(saved.size(), 5u);
    const std::vector<std::string> expected = {PathOf(4), PathOf(6), PathOf(0), PathOf(1),
                                               PathOf(2)};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slots.Slot(i).entry.ScriptPath(), expected[i]) << "slot " << i;
    }
    // Ages normalised to 0..4 keeping their order: 3, 1, 9, 2, 4 -> 2, 0, 4, 1, 3.
    const std::vector<uint32_t> ages = {2, 0, 4, 1, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slots.Slot(i).age, ages[i]) << "slot " << i;
    }
    std::vector<SettingsScript> back;
    slots.Save(back);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[2].age, 4);
    EXPECT_EQ(back[2].path, PathOf(0));
}

TEST(AnimSlots, FewScriptsFillInListOrder) {
    std::vector<SettingsScript> saved;
    CAnimSlots slots;
    slots.Assign(Entries(3), saved);
    ASSERT_EQ(slots.SlotCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slots.Slot(i).entry.ScriptPath(), PathOf(i));
    }
    // All new (age 1000): the first chosen for replacement gets the oldest age.
    EXPECT_EQ(slots.Slot(0).age, 2u);
    EXPECT_EQ(slots.Slot(1).age, 1u);
    EXPECT_EQ(slots.Slot(2).age, 0u);
}

TEST(AnimSlots, TouchToggleAndReplacementOfTheOldest) {
    std::vector<SettingsScript> saved;
    CAnimSlots slots;
    slots.Assign(Entries(9), saved);
    for (int i : {2, 0, 4, 1, 3}) {
        EXPECT_TRUE(slots.Toggle(i));
    }
    // Started in the order 2, 0, 4, 1, 3: slot 2 is the least recently started.
    EXPECT_EQ(slots.Slot(3).age, 0u);
    EXPECT_EQ(slots.Slot(2).age, 4u);
    EXPECT_EQ(slots.ChooseSlot(), 2);

    std::vector<int> stopped, started;
    const int changed = slots.PlacePicked(
        Entry("a8"), [&](int s) { stopped.push_back(s); },
        [&](int s) {
            started.push_back(s);
            slots.Toggle(s);
        });
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(stopped, std::vector<int>{2});
    EXPECT_EQ(started, std::vector<int>{2});
    EXPECT_EQ(slots.Slot(2).entry.ScriptPath(), PathOf(8));
    EXPECT_TRUE(slots.Slot(2).active);
    EXPECT_EQ(slots.Slot(2).age, 0u);

    // Picking a running script changes nothing; unticking a box keeps every age.
    started.clear();
    EXPECT_EQ(slots.PlacePicked(
                  Entry("a8"), [](int) {}, [&](int s) { started.push_back(s); }),
              -1);
    EXPECT_TRUE(started.empty());
    const uint32_t age1 = slots.Slot(1).age;
    slots.SetActive(1, false);
    EXPECT_EQ(slots.Slot(1).age, age1);
    // Picking the script of the inactive slot starts it there.
    EXPECT_EQ(slots.PlacePicked(
                  Entry("a1"), [](int) {}, [&](int s) { started.push_back(s); }),
              -1);
    EXPECT_EQ(started, std::vector<int>{1});
}
