// The About box, the tips, the mirror hint and the animation picker as real dialogs, with the
// staged resource library and art.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "resources/resource_dll.h"
#include "tests/support/test_application.h"
#include "zorvik/ui/dialogs/animation_picker.h"
#include "zorvik/ui/dialogs/other_dialogs.h"

namespace zorvik {

namespace fs = std::filesystem;

namespace {

// Runs `step` on the modal dialog as soon as it is open (polling, so slow machines are fine).
void WhenModal(std::function<void(QWidget*)> step, int depth = 1) {
    // WhenModal has to be called before the dialog is opened: the opening call blocks until the
    // dialog closes, and the timer fires from the event loop running inside it.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step, depth] {
        QWidget* modal = QApplication::activeModalWidget();
        int level = 0;
        for (QWidget* w = modal; w; w = w->parentWidget()) {
            // Counts the modal widgets from the active one up through its parents, so a depth of 2
            // waits for a modal dialog opened on top of another.
            level += w->isModal() ? 1 : 0;
        }
        if (modal && level >= depth) {
            // Stopped before the step runs, because a step may run an event loop itself
            // (QTest::qWait, a nested dialog) and a further tick there would start the step again.
            timer->stop();
            timer->deleteLater();
            step(modal);
        }
    });
    timer->start();
}

template <class T = QWidget>
T* Control(QWidget* dialog, int id) {
    return FindControl<T>(*dialog, id);
}

void WriteAnimation(const std::string& folder, const std::string& category, QRgb color) {
    fs::create_directories(folder);
    QImage idle(74, 60, QImage::Format_ARGB32);
    idle.fill(color);
    idle.save(QString::fromStdString(folder + "/idle.png"));
    std::ofstream(folder + "/script.cfg")
        << "script: name = main.py;\ncategory: name = " << category
        << ";\nbutton_idle: name = idle.png;\n";
}

// Gives each test an empty data home of its own, so scripts installed for the user running the
// tests don't enter the lists, and loads the staged resources the expected strings come from.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        char tmpl[] = "/tmp/zorvik-dialogs-XXXXXX";
        m_home = mkdtemp(tmpl);
        setenv("XDG_DATA_HOME", m_home.c_str(), 1);
        fs::create_directories(UserScripts());
        const std::string registry = std::string(getenv("ZORVIK_STAGE_DIR")) + "/registry.ini";
        setenv("ZORVIK_MACHINE_REGISTRY", registry.c_str(), 1);
        LoadResourceDLL();
    }
    void TearDown() override {
        FreeResourceDLL();
        fs::remove_all(m_home);
    }
    std::string UserScripts() const { return m_home + "/zorvik/scripts"; }
    std::string m_home;
};

}  // namespace

TEST_F(DialogsTest, TipsStartAtIndexModFourAndAdvance) {
    std::vector<QString> shown;
    WhenModal([&](QWidget* dialog) {
        shown.push_back(Control<QLabel>(dialog, 1052)->text());
        Control<QPushButton>(dialog, 1)->click();
    });
    // 6 mod 4 is 2, so tip 2 is shown; closing stores the tip after it, 2 + 1 = 3, for the next
    // opening.
    int32_t index = 6;
    EXPECT_EQ(ShowTips(nullptr, index), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], LoadString(149)) << "tip 6 is tip 2";
    EXPECT_EQ(index, 3);
}

TEST_F(DialogsTest, TipsPreviousWrapsAndUntickingAnswersNo) {
    std::vector<QString> shown;
    WhenModal([&](QWidget* dialog) {
        // Button 1051 goes back and 1050 forward: from tip 0 back to 3, then forward to 0 and to
        // 1. The index left at the end is therefore 1 + 1 = 2, although the dialog is closed with
        // Escape and not with its button.
        Control<QPushButton>(dialog, 1051)->click();
        shown.push_back(Control<QLabel>(dialog, 1052)->text());
        Control<QPushButton>(dialog, 1050)->click();
        Control<QPushButton>(dialog, 1050)->click();
        shown.push_back(Control<QLabel>(dialog, 1052)->text());
        Control<QCheckBox>(dialog, 1038)->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    int32_t index = 0;
    EXPECT_EQ(ShowTips(nullptr, index), 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], LoadString(167)) << "previous from tip 0 is tip 3";
    EXPECT_EQ(shown[1], LoadString(166));
    EXPECT_EQ(index, 2);
}

TEST_F(DialogsTest, SecondMirrorHintOrTipsWhileOpenIsRefused) {
    // Starts at a value ShowTips is not expected to return, so a step that never ran fails the
    // check at the end.
    int innerTips = -1;
    bool secondHintReturned = false;
    WhenModal([&](QWidget* dialog) {
        ShowMirrorHint(nullptr);  // returns at once: the hint is already showing
        secondHintReturned = true;
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        Control<QPushButton>(dialog, 1)->click();
    });
    ShowMirrorHint(nullptr);
    EXPECT_TRUE(secondHintReturned);

    // Each WhenModal serves one dialog, so the tips need a new one after the hint has closed.
    WhenModal([&](QWidget* dialog) {
        int32_t other = 0;
        innerTips = ShowTips(nullptr, other);
        Control<QPushButton>(dialog, 1)->click();
    });
    int32_t index = 0;
    ShowTips(nullptr, index);
    EXPECT_EQ(innerTips, 1) << "a refused tips request answers 1";
}

TEST_F(DialogsTest, TheDialogsKeepTheirTemplateSize) {
    struct Case {
        const char* name;
        std::function<void()> open;
        // The id of the button that closes the dialog: 1 in the first three, 2 in the picker,
        // which has nothing selected to confirm.
        int closeWith;
    };
    std::vector<ScriptEntry> none;
    const Case cases[] = {
        {"about", [] { ShowAbout(nullptr); }, 1},
        {"tips",
         [] {
             int32_t index = 0;
             ShowTips(nullptr, index);
         },
         1},
        {"mirror hint", [] { ShowMirrorHint(nullptr); }, 1},
        {"picker", [&] { PickAnimation(nullptr, none); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        WhenModal([&](QWidget* dialog) {
            seen = true;
            const QSize size = dialog->size();
            // Equal minimum and maximum sizes are what fix the dialog: Qt clamps the doubled size
            // asked for below back to the only one allowed.
            EXPECT_EQ(dialog->minimumSize(), size);
            EXPECT_EQ(dialog->maximumSize(), size);
            // (A window manager is told so through the size hints and offers no resizing and
            // no maximising; the offscreen platform has none.)
            dialog->resize(size * 2);
            EXPECT_EQ(dialog->size(), size);
            Control<QPushButton>(dialog, c.closeWith)->click();
        });
        // Returns only after the step has closed the dialog, so `seen` is settled by the next
        // line.
        c.open();
        EXPECT_TRUE(seen);
    }
}

TEST_F(DialogsTest, PickerCategoriesAndChoice) {
    std::vector<ScriptEntry> list;
    // The first pair sets the element type of the list; the braces after it are converted to that
    // type.
    for (auto [name, category] :
         {std::pair{"smile", "Emoticons"}, {"wink", "emoticons"}, {"flag", "Flags"}}) {
        ScriptEntry e;
        e.folder = "/nowhere/" + std::string(name);
        e.script = "main.py";
        e.category = category;
        list.push_back(e);
    }
    // The item data holds the entry's index in `list`, which differs from the row as soon as a
    // category hides entries.
    auto indexesShown = [](QWidget* dialog) {
        std::vector<int> shown;
        auto* view = Control<QListWidget>(dialog, 1062);
        for (int row = 0; row < view->count(); ++row) {
            shown.push_back(view->item(row)->data(Qt::UserRole).toInt());
        }
        return shown;
    };
    // The picker opens on this category, so the first reading shows entry 0 alone: names are
    // compared with their case, and "emoticons" doesn't match.
    SetPickerCategory(1);
    std::vector<int> emoticons, other, all;
    WhenModal([&](QWidget* dialog) {
        auto* tree = Control<QTreeWidget>(dialog, 1083);
        EXPECT_EQ(tree->topLevelItemCount(), 13);
        emoticons = indexesShown(dialog);
        // Of the 13 tree rows, 0 shows every entry and 12 those whose category matches no named
        // one. "Flags" has a row of its own, so only entry 1 appears here.
        tree->setCurrentItem(tree->topLevelItem(12));
        other = indexesShown(dialog);
        tree->setCurrentItem(tree->topLevelItem(0));
        all = indexesShown(dialog);
        auto* view = Control<QListWidget>(dialog, 1062);
        Control<QPushButton>(dialog, 1)->click();  // OK without a selection does nothing
        EXPECT_TRUE(dialog->isVisible());
        // With all entries shown, row 2 is entry 2, the index PickAnimation must return.
        view->setCurrentRow(2);
        Control<QPushButton>(dialog, 1)->click();
    });
    EXPECT_EQ(PickAnimation(nullptr, list), 2);
    EXPECT_EQ(emoticons, std::vector<int>{0});
    EXPECT_EQ(other, std::vector<int>{1}) << "a lower-case category is Other";
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PickerCategory(), 0) << "the category is kept for the next opening";

    // Closing without a choice answers -1, which is no valid index.
    WhenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(PickAnimation(nullptr, list), -1);
}

TEST_F(DialogsTest, PickerListsAPackInstalledWhileOpen) {
    WriteAnimation(UserScripts() + "/old", "Banners", qRgba(0, 0, 255, 255));
    // PickAnimation reads the scripts into this same vector again while it is open, so the step
    // below finds the new pack's entry through it.
    std::vector<ScriptEntry> list = ReadScriptsTree();
    const size_t before = list.size();
    // Starting from all entries means that a later category of 7, the row of "Clocks", can only
    // come from the picker noticing the new pack.
    SetPickerCategory(0);
    bool markedNew = false;
    int category = -1;
    WhenModal([&](QWidget* dialog) {
        // A folder being installed (".tmp") is ignored; the finished one is listed as new.
        WriteAnimation(UserScripts() + "/pack.tmp", "Clocks", qRgba(0, 255, 0, 255));
        WriteAnimation(UserScripts() + "/fresh", "Clocks", qRgba(0, 255, 0, 255));
        auto* view = Control<QListWidget>(dialog, 1062);
        // Up to 1500 waits of 20 ms, about 30 seconds. The wait has to be qWait, as it keeps
        // events running and so lets the picker notice the folder.
        for (int tries = 0; tries < 1500 && category != 7; ++tries) {
            QTest::qWait(20);
            category = PickerCategory();
        }
        QListWidgetItem* fresh = nullptr;
        for (int row = 0; row < view->count(); ++row) {
            const int index = view->item(row)->data(Qt::UserRole).toInt();
            if (list[index].folder == UserScripts() + "/fresh") {
                fresh = view->item(row);
            }
        }
        // Ends the step by closing the dialog, since PickAnimation would otherwise never return
        // and the test would hang.
        if (category != 7 || !fresh) {
            ADD_FAILURE() << "the new pack was not listed (" << view->count() << " icons)";
            QTest::keyClick(dialog, Qt::Key_Escape);  // never leave the dialog open
            return;
        }
        const QImage icon = fresh->icon().pixmap(QSize(74, 60)).toImage();
        // The pack's picture is pure green, so strong red with little green at this point must
        // come from a mark drawn over it, while the pixel checked next lies outside the mark.
        markedNew = qRed(icon.pixel(42, 2)) > 200 && qGreen(icon.pixel(42, 2)) < 120;
        EXPECT_EQ(qGreen(icon.pixel(10, 50)), 255) << "the button picture fills the icon";
        // Emits the view's signal directly in place of a mouse click; a single click picks the
        // entry and closes the picker, with no OK needed.
        view->itemClicked(fresh);
    });
    const int picked = PickAnimation(nullptr, list);
    EXPECT_EQ(category, 7) << "the picker switched to the new pack's category";
    EXPECT_TRUE(markedNew);
    ASSERT_EQ(list.size(), before + 1) << "the list was read again; the .tmp folder is skipped";
    // Must hold before `picked` is used as an index, because a cancelled picker gives -1.
    ASSERT_GE(picked, 0);
    EXPECT_EQ(list[picked].folder, UserScripts() + "/fresh");
}

}  // namespace zorvik
