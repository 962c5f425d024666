// resources.rcc as staged, and the reading of its parts.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QMenu>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>

#include "common/exceptions.h"
#include "resources/menu_resource.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "tests/support/test_application.h"

namespace zorvik {

namespace {

// With ZORVIK_STAGE_DIR unset, getenv gives null, fromLocal8Bit turns that into an empty string
// and the path becomes "/resources.rcc". The assertion in SetUpTestSuite prints the path, so a
// missing variable shows there.
QString StagedLibraryPath() {
    return QString::fromLocal8Bit(std::getenv("ZORVIK_STAGE_DIR")) + "/resources.rcc";
}

// Stops at the first pixel of full alpha. A null image has height 0 and answers false, so one
// check covers both a picture that did not load and one with no solid pixel. Formats without alpha
// report 255 for each pixel, so such a picture passes whatever its colours.
bool HasOpaquePixels(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                return true;
        }
    }
    return false;
}

// The library is opened once for the suite and shared by its tests through a static pointer. None
// of them closes or replaces it.
class StagedResources : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt needs the application object before a widget or menu is made, and the tests of this
        // suite make both without calling this again.
        TestApplication();
        // Ownership leaves the smart pointer here and ends in TearDownTestSuite, so the library is
        // deleted at a known point and not among the destructors of statics.
        library = CResourceLibrary::Open(StagedLibraryPath()).release();
        ASSERT_NE(library, nullptr) << StagedLibraryPath().toStdString();
    }
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }
    static CResourceLibrary* library;
};
CResourceLibrary* StagedResources::library = nullptr;

TEST_F(StagedResources, EveryStringTheProgramsUseHasATextThatFitsItsBuffer) {
    // Both ends of a range count: {131, 135} asks for five strings, 131 to 135. Ids between the
    // ranges, such as 136, are not asked for.
    const std::pair<unsigned, unsigned> ranges[] = {{131, 135}, {141, 149},   {156, 158},
                                                    {162, 170}, {2001, 2016}, {4104, 4120}};
    for (auto [first, last] : ranges) {
        for (unsigned id = first; id <= last; ++id) {
            const QString text = library->String(id);
            // Trimmed first, so a text of blanks alone fails as well. The size below counts UTF-16
            // units; 249 is the longest accepted.
            EXPECT_FALSE(text.trimmed().isEmpty()) << "string " << id;
            EXPECT_LT(text.size(), 250) << "string " << id;
        }
    }
    EXPECT_TRUE(library->StringTableProblems().isEmpty())
        << library->StringTableProblems().join('\n').toStdString();
}

TEST_F(StagedResources, NotificationAreaTextsFitTheirFields) {
    // Here the limit itself is allowed: string 134 may have 63 UTF-16 units, and a 64th fails.
    const std::pair<unsigned, int> limits[] = {{131, 127}, {133, 255}, {134, 63}};
    for (auto [id, limit] : limits)
        EXPECT_LE(library->String(id).size(), limit) << "string " << id;
}

TEST_F(StagedResources, IconsHaveBothSizesAndBitmapsAreDrawn) {
    for (unsigned id : {101u, 158u}) {
        // Each size must come back exactly as asked: a library that answered 32 by 32 to both
        // requests would fail at 16.
        for (int size : {16, 32}) {
            const QImage image = library->IconImage(id, size);
            EXPECT_EQ(image.size(), QSize(size, size)) << "icon " << id;
            EXPECT_TRUE(HasOpaquePixels(image)) << "icon " << id << " at " << size;
        }
        EXPECT_FALSE(library->Icon(id).isNull());
    }
    for (unsigned id : {138u, 139u, 140u, 176u, 177u, 178u})
        EXPECT_TRUE(HasOpaquePixels(library->Bitmap(id))) << "bitmap " << id;
    // Each zoom level and each alignment has a picture of its own.
    EXPECT_NE(library->Bitmap(138), library->Bitmap(139));
    EXPECT_NE(library->Bitmap(139), library->Bitmap(140));
    EXPECT_NE(library->Bitmap(176), library->Bitmap(177));
    EXPECT_NE(library->Bitmap(177), library->Bitmap(178));
    // An id without a bitmap gives a null image, not some other picture.
    EXPECT_TRUE(library->Bitmap(137).isNull());
}

TEST_F(StagedResources, TrayMenuHoldsEveryCommandInItsFirstSubmenu) {
    // Made without a parent, so no Qt object deletes the menu; the unique_ptr does.
    std::unique_ptr<QMenu> menu(library->Menu(134, nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->actions().isEmpty());
    // The commands are looked for one level down, in the submenu that the first entry opens. The
    // emptiness check has to come before this, as first() must not be called on an empty list.
    const QMenu* popup = menu->actions().first()->menu();
    ASSERT_NE(popup, nullptr);
    for (int id : {32771, 32784, 32786, 32787, 32790, 32792, 32794, 32800}) {
        const QAction* command = FindMenuCommand(*popup, id);
        ASSERT_NE(command, nullptr) << "command " << id;
        // Two of the eight commands, 32786 and 32792, can be ticked; the comparison also fails if
        // one of the other six can.
        EXPECT_EQ(command->isCheckable(), id == 32786 || id == 32792) << "command " << id;
    }
    EXPECT_EQ(library->Menu(135, nullptr), nullptr);
}

TEST_F(StagedResources, MainWindowTemplatesFillTheirHosts) {
    for (unsigned id : {129u, 130u}) {
        // A fresh host for each template, since loading changes the host's size and a reused one
        // would start with that of the form before.
        QWidget host;
        const QWidget* form = library->DialogTemplate(id, host);
        ASSERT_NE(form, nullptr) << "template " << id;
        // A dialog at the root of a form is a window by default; false here means that the form is
        // embedded in its host.
        EXPECT_FALSE(form->isWindow());
        EXPECT_EQ(host.size(), form->size());
    }
    QWidget host;
    EXPECT_EQ(library->DialogTemplate(128, host), nullptr);
}

// Each file of the library is named by what it is and says its id inside: every named id is
// found under its number, each template with the form the file holds.
TEST_F(StagedResources, EveryNamedResourceIsFoundByItsId) {
    // Each name is the object name expected on the form's root widget. Comparing it catches a file
    // that carries another template's id, which would still load and pass the null check.
    const std::pair<unsigned, const char*> templates[] = {
        {kMainDialogTemplate, "MainDialog"},
        {kSkinWindowTemplate, "SkinWindow"},
        {kAboutTemplate, "AboutDialog"},
        {kTipsTemplate, "TipsDialog"},
        {kAnimationPickerTemplate, "AnimationPicker"},
        {kMirrorHintTemplate, "MirrorHint"},
        {kTextInputTemplate, "TextInput"},
        {kWelcomePageTemplate, "PackWelcomePage"},
        {kMoviePageTemplate, "PackMoviePage"},
        {kPicturesPageTemplate, "PackPicturesPage"},
        {kCompletionPageTemplate, "PackCompletionPage"},
        {kTargetPageTemplate, "PackTargetPage"}};
    for (auto [id, form] : templates) {
        QWidget host;
        const QWidget* loaded = library->DialogTemplate(id, host);
        ASSERT_NE(loaded, nullptr) << "template " << id;
        EXPECT_EQ(loaded->objectName().toStdString(), form) << "template " << id;
    }
    for (unsigned id : {kZoomLevel0Bitmap, kZoomLevel1Bitmap, kZoomLevel2Bitmap, kAlignLeftBitmap,
                        kAlignCentreBitmap, kAlignRightBitmap, kCheckBoxTickBitmap,
                        kWizardHeaderBitmap, kWizardWatermarkBitmap})
        EXPECT_FALSE(library->Bitmap(id).isNull()) << "bitmap " << id;
    for (unsigned id : {kProgramIcon, kMainWindowIcon})
        EXPECT_FALSE(library->Icon(id).isNull()) << "icon " << id;
    std::unique_ptr<QMenu> menu(library->Menu(kTrayMenu, nullptr));
    EXPECT_NE(menu, nullptr);
}

TEST(DialogTemplate, ControlsAreFoundByIdAndBadFormsRefused) {
    TestApplication();
    QByteArray form = R"(<ui version="4.0"><widget class="QDialog" name="Form">
        <property name="geometry"><rect><x>0</x><y>0</y><width>120</width><height>80</height></rect></property>
        <widget class="QCheckBox" name="id_1000"/></widget></ui>)";
    // The buffer refers to the byte array and does not copy it, so the array has to outlive it. It
    // is handed over unopened.
    QBuffer good(&form);
    QWidget host;
    ASSERT_NE(ApplyDialogTemplate(good, host), nullptr);
    // The number is matched against the widget's name: 1000 finds "id_1000", while 1001 is in no
    // name and gives null.
    EXPECT_NE(FindControl<QCheckBox>(host, 1000), nullptr);
    EXPECT_EQ(FindControl<QCheckBox>(host, 1001), nullptr);
    EXPECT_EQ(host.size(), QSize(120, 80));

    // Cut off inside an attribute, so the form cannot be parsed. The refusal is a null result, to
    // be checked before controls are looked up.
    QByteArray broken = "<ui version=\"4.0\"><widget class=";
    QBuffer bad(&broken);
    QWidget other;
    EXPECT_EQ(ApplyDialogTemplate(bad, other), nullptr);
}

TEST(StringTable, ReadsEntriesAndReportsBadLines) {
    struct Case {
        const char* text;
        // Zero can mean "none" because it is no valid id: "0 = no id" is itself one of the refused
        // lines.
        unsigned id;           // the entry expected, 0 for none
        const char* expected;  // its text
        bool error;
    };
    const Case cases[] = {
        {"134 = Zorvik", 134, "Zorvik", false},
        {"  7=a = b  ", 7, "a = b", false},
        {"135 = one\\ntwo\\tthree \\\\ four", 135, "one\ntwo\tthree \\ four", false},
        {"# 136 = comment", 0, "", false},
        {"65534 = last", 65534, "last", false},
        {"65535 = no id", 0, "", true},
        {"0 = no id", 0, "", true},
        {"x12 = no id", 0, "", true},
        {"137 Zorvik", 0, "", true},
        {"138 = bad \\q escape", 0, "", true},
        {"139 = ends in \\", 0, "", true},
    };
    for (const Case& c : cases) {
        // New for each case, since ParseStringTable adds to what the result already holds.
        StringTableParse parse;
        ParseStringTable(QString::fromUtf8(c.text), "test.ini", parse);
        EXPECT_EQ(!parse.errors.isEmpty(), c.error) << c.text;
        // A refused line must leave no entry, not even one with part of its text.
        EXPECT_EQ(parse.strings.size(), c.id ? 1 : 0) << c.text;
        if (c.id) {
            EXPECT_EQ(parse.strings.value(c.id), QString::fromUtf8(c.expected)) << c.text;
        }
    }
}

TEST(StringTable, FirstOfTwoEntriesWinsAndTheDuplicateIsReported) {
    StringTableParse parse;
    // Both calls fill the same result, so duplicates are found within a file and across files.
    // "first" is kept; "second" and then "third" each add 140 to the list, which therefore holds
    // it twice.
    ParseStringTable("140 = first\n\n140 = second\n", "a.ini", parse);
    ParseStringTable("140 = third\n", "b.ini", parse);
    EXPECT_EQ(parse.strings.value(140), "first");
    EXPECT_EQ(parse.duplicates, QList<unsigned>({140, 140}));
}

TEST(StringId, ValuesBelowFFFFAreIds) {
    // One value carries either a small id or an address. 0xFFFE, the highest id the string table
    // takes, is still an id and 0xFFFF is not. Zero counts as an id here although the table
    // refuses it. The address of the array serves as a real pointer.
    const std::pair<std::uintptr_t, bool> cases[] = {
        {0, true},       {158, true},      {0xFFFE, true},
        {0xFFFF, false}, {0x10000, false}, {reinterpret_cast<std::uintptr_t>(&cases), false}};
    for (auto [value, isId] : cases)
        EXPECT_EQ(IsStringId(value), isId) << value;
}

TEST(MenuDescription, MalformedDescriptionsGiveNoMenu) {
    TestApplication();
    // After the text that is not JSON, each case breaks one rule: there must be a menu, an entry
    // needs an id or items of its own, 70000 is too large for an id, and a command needs a text.
    // One bad entry makes the whole result null.
    const char* cases[] = {
        "not json",
        R"({"menus": []})",
        R"({"menus": [{"title": "T", "items": [{"text": "no id"}]}]})",
        R"({"menus": [{"title": "T", "items": [{"id": 70000, "text": "too big"}]}]})",
        R"({"menus": [{"title": "T", "items": [{"id": 5}]}]})",
    };
    for (const char* json : cases)
        EXPECT_EQ(BuildMenu(json, nullptr), nullptr) << json;
    // "Sub" has no id but is accepted because it has items. Finding 9 shows that the search goes
    // down into nested submenus.
    std::unique_ptr<QMenu> nested(BuildMenu(
        R"({"menus": [{"title": "T", "items": [{"text": "Sub", "items": [{"id": 9, "text": "x"}]}]}]})",
        nullptr));
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(FindMenuCommand(*nested, 9), nullptr);
}

// The program's library, found through the application folder of the registry.
class ProgramResourceLibrary : public testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_appDir.isValid());
        QFile registry(m_appDir.filePath("registry.ini"));
        ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
        // Points appdir at the temporary folder, so that the lookup ends there and not in an
        // installed program.
        registry.write("[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + m_appDir.path().toUtf8() + "\n");
        // Closing writes out the buffered text; a reader of the file could otherwise find it
        // empty.
        registry.close();
        m_savedRegistry = qgetenv("ZORVIK_MACHINE_REGISTRY");
        qputenv("ZORVIK_MACHINE_REGISTRY", registry.fileName().toUtf8());
    }
    void TearDown() override {
        // The loaded library is shared by the whole process, so it is freed here or the next test
        // would start with it. This also comes before the temporary folder is removed, as members
        // are destroyed after TearDown.
        FreeResourceDLL();
        qputenv("ZORVIK_MACHINE_REGISTRY", m_savedRegistry);
    }
    QString AppDirFile(const char* name) const { return m_appDir.filePath(name); }

private:
    QTemporaryDir m_appDir;
    QByteArray m_savedRegistry;
};

TEST_F(ProgramResourceLibrary, LoadsFromTheApplicationFolder) {
    ASSERT_TRUE(QFile::copy(StagedLibraryPath(), AppDirFile("resources.rcc")));
    EXPECT_EQ(ResourceDLLPath(), AppDirFile("resources.rcc"));
    LoadResourceDLL();
    EXPECT_EQ(LoadString(134), "Zorvik");
    EXPECT_FALSE(LoadIcon(158).isNull());
    FreeResourceDLL();
    // Once the library is freed, lookups give empty results and do not throw.
    EXPECT_TRUE(LoadString(134).isEmpty());
    EXPECT_TRUE(LoadBitmap(138).isNull());
}

TEST_F(ProgramResourceLibrary, MissingOrBrokenLibraryThrowsWithItsErrorNumber) {
    // The order matters: the first case needs the folder still empty, and the file written by the
    // second stays there. No file gives ENOENT, a file with the wrong content EIO.
    const std::pair<const char*, uint32_t> cases[] = {{nullptr, ENOENT},
                                                      {"not a resource file", EIO}};
    for (auto [content, error] : cases) {
        // The file is closed at the end of this block, so its content is on disk before the
        // library is loaded.
        if (content) {
            QFile file(AppDirFile("resources.rcc"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        try {
            LoadResourceDLL();
            ADD_FAILURE() << "loaded " << (content ? content : "a missing file");
        } catch (const CGLE& e) {
            EXPECT_STREQ(e.what(), "LoadResourceDLLFailed to load resources.dll.");
            EXPECT_EQ(e.ErrorCode(), error);
        }
        // A failed load leaves nothing half set: there is no library, and string lookups give
        // empty texts as they do after FreeResourceDLL.
        EXPECT_EQ(ResourceDLL(), nullptr);
        EXPECT_TRUE(LoadString(134).isEmpty());
    }
}

}  // namespace

}  // namespace zorvik
