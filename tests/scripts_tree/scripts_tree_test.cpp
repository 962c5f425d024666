// The scripts tree over folders of the tests' own, and the slot rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "resources/dialog_template.h"
#include "tests/support/test_application.h"
#include "zorvik/ui/scripts/anim_slots.h"
#include "zorvik/ui/scripts/script_entry.h"
#include "zorvik/ui/scripts/slot_controller.h"
#include "zorvik/ui/skin/skin.h"

namespace zorvik {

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
    // A folder whose name is not UTF-8 (Latin-1 "é") cannot be an entry: it is skipped.
    WriteAnimation(user.Path() + "/caf\xe9", "script: name = latin1.py;");
    // A script.cfg that is no regular file of sane size is refused, and only its folder skipped.
    fs::create_directories(user.Path() + "/endless");
    fs::create_symlink("/dev/zero", user.Path() + "/endless/script.cfg");
    WriteAnimation(user.Path() + "/huge", "script: name = huge.py;" + std::string(2 << 20, ' '));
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
    CAnimSlots anim;
    anim.Assign(list, saved);
    ASSERT_EQ(anim.SlotCount(), 5);
    // Eight pairs: only the first six are visited, and the missing script goes.
    ASSERT_EQ(saved.size(), 5u);
    const std::vector<std::string> expected = {PathOf(4), PathOf(6), PathOf(0), PathOf(1),
                                               PathOf(2)};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(anim.Slot(i).entry.ScriptPath(), expected[i]) << "slot " << i;
    }
    // Ages normalised to 0..4 keeping their order: 3, 1, 9, 2, 4 -> 2, 0, 4, 1, 3.
    const std::vector<uint32_t> ages = {2, 0, 4, 1, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(anim.Slot(i).age, ages[i]) << "slot " << i;
    }
    std::vector<SettingsScript> back;
    anim.Save(back);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[2].age, 4);
    EXPECT_EQ(back[2].path, PathOf(0));
}

TEST(AnimSlots, FewScriptsFillInListOrder) {
    std::vector<SettingsScript> saved;
    CAnimSlots anim;
    anim.Assign(Entries(3), saved);
    ASSERT_EQ(anim.SlotCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(anim.Slot(i).entry.ScriptPath(), PathOf(i));
    }
    // All new (age 1000): the first chosen for replacement gets the oldest age.
    EXPECT_EQ(anim.Slot(0).age, 2u);
    EXPECT_EQ(anim.Slot(1).age, 1u);
    EXPECT_EQ(anim.Slot(2).age, 0u);
}

TEST(AnimSlots, TouchToggleAndReplacementOfTheOldest) {
    std::vector<SettingsScript> saved;
    CAnimSlots anim;
    anim.Assign(Entries(9), saved);
    for (int i : {2, 0, 4, 1, 3}) {
        EXPECT_TRUE(anim.Toggle(i));
    }
    // Started in the order 2, 0, 4, 1, 3: slot 2 is the least recently started.
    EXPECT_EQ(anim.Slot(3).age, 0u);
    EXPECT_EQ(anim.Slot(2).age, 4u);
    EXPECT_EQ(anim.ChooseSlot(), 2);

    std::vector<int> stopped, started;
    const int changed = anim.PlacePicked(
        Entry("a8"), [&](int s) { stopped.push_back(s); },
        [&](int s) {
            started.push_back(s);
            anim.Toggle(s);
        });
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(stopped, std::vector<int>{2});
    EXPECT_EQ(started, std::vector<int>{2});
    EXPECT_EQ(anim.Slot(2).entry.ScriptPath(), PathOf(8));
    EXPECT_TRUE(anim.Slot(2).active);
    EXPECT_EQ(anim.Slot(2).age, 0u);

    // Picking a running script changes nothing; unticking a box keeps every age.
    started.clear();
    EXPECT_EQ(anim.PlacePicked(
                  Entry("a8"), [](int) {}, [&](int s) { started.push_back(s); }),
              -1);
    EXPECT_TRUE(started.empty());
    const uint32_t age1 = anim.Slot(1).age;
    anim.SetActive(1, false);
    EXPECT_EQ(anim.Slot(1).age, age1);
    // Picking the script of the inactive slot starts it there.
    EXPECT_EQ(anim.PlacePicked(
                  Entry("a1"), [](int) {}, [&](int s) { started.push_back(s); }),
              -1);
    EXPECT_EQ(started, std::vector<int>{1});
}

// The anim as the main window drives them, on a real dialog with the slot check boxes.
namespace {
struct Request {
    std::string path;
    bool start;
    bool operator==(const Request&) const = default;
};
}  // namespace

// Creates the one application of the program before the fixture's widgets.
struct QtApp {
    QtApp() { TestApplication(); }
};

class SlotControllerTest : public ::testing::Test, private QtApp {
protected:
    void SetUp() override {
        for (int i = 0; i < kSlotCount; ++i) {
            auto* box = new QCheckBox(&dialog);
            box->setObjectName(ControlName(kSlotCheckBox0 + i));
        }
    }
    QCheckBox* Box(int i) { return FindControl<QCheckBox>(dialog, kSlotCheckBox0 + i); }
    CSlotController Make(int scripts, int pick) {
        return CSlotController(
            [this](const std::string& p, bool s) {
                requests.push_back({p, s});
            },
            [scripts] { return Entries(scripts); },
            [this, pick](QWidget&, std::vector<ScriptEntry>&) {
                ++pickerOpened;
                return pick;
            });
    }
    QWidget dialog;
    std::vector<Request> requests;
    int pickerOpened = 0;
};

TEST_F(SlotControllerTest, ButtonTogglesAndTicksItsBoxCheckBoxDoesNotTouch) {
    CSlotController anim = Make(3, -1);
    EXPECT_EQ(anim.AssignAtShow({}), 3);
    anim.OnAnimButton(dialog, nullptr, 1);
    EXPECT_TRUE(Box(1)->isChecked());
    EXPECT_EQ(anim.Slots().Slot(1).age, 0u);
    anim.OnAnimButton(dialog, nullptr, 1);
    EXPECT_FALSE(Box(1)->isChecked());
    anim.OnAnimButton(dialog, nullptr, 4);  // no slot 4 with three scripts
    const uint32_t age2 = anim.Slots().Slot(2).age;
    anim.OnSlotCheckBox(2, true);
    EXPECT_EQ(requests,
              (std::vector<Request>{{PathOf(1), true}, {PathOf(1), false}, {PathOf(2), true}}));
    EXPECT_EQ(anim.Slots().Slot(2).age, age2) << "the check box does not touch the slot";
    std::vector<SettingsScript> saved;
    anim.SaveAtHide(saved);
    EXPECT_EQ(saved.size(), 3u);
}

TEST_F(SlotControllerTest, SixthButtonOpensThePickerWithMoreThanSixScripts) {
    CSlotController six = Make(6, 0);
    six.AssignAtShow({});
    six.OnAnimButton(dialog, nullptr, 5);
    EXPECT_EQ(pickerOpened, 0) << "with six scripts the sixth button is a slot";
    EXPECT_EQ(requests.back(), (Request{PathOf(5), true}));

    requests.clear();
    CSlotController many = Make(8, 7);
    many.AssignAtShow({});
    for (int i = 0; i < 5; ++i) {
        many.OnAnimButton(dialog, nullptr, i);  // all five anim run
    }
    requests.clear();
    many.OnAnimButton(dialog, nullptr, 5);
    EXPECT_EQ(pickerOpened, 1);
    // The least recently started slot (0) is stopped, takes the picked script and starts it.
    EXPECT_EQ(requests, (std::vector<Request>{{PathOf(0), false}, {PathOf(7), true}}));
    EXPECT_EQ(many.Slots().Slot(0).entry.ScriptPath(), PathOf(7));
    EXPECT_TRUE(Box(0)->isChecked());
}

// The picker runs an event loop of its own: the window can be hidden while it is open (the camera
// going idle hides it), which releases the skin. The picked script still goes into its slot, and
// the released skin is never touched.
TEST_F(SlotControllerTest, AWindowHiddenWhileThePickerIsOpenLeavesNoSkinBehind) {
    auto skin = std::make_unique<CSkin>();
    CSlotController many(
        [this](const std::string& p, bool s) {
            requests.push_back({p, s});
        },
        [] { return Entries(8); },
        [&](QWidget&, std::vector<ScriptEntry>&) {
            skin.reset();
            return 7;
        });
    many.AssignAtShow({});
    many.OnAnimButton(
        dialog, [&] { return skin.get(); }, 5);
    EXPECT_EQ(skin, nullptr);
    EXPECT_EQ(many.Slots().Slot(0).entry.ScriptPath(), PathOf(7));
    EXPECT_EQ(requests.back(), (Request{PathOf(7), true}));
}

}  // namespace zorvik
