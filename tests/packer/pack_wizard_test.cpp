// The pack creator's wizard with its real pages, templates and strings, driven through its
// buttons offscreen. animation_pack is replaced here by a recording stand-in, so that each
// check can be made to fail on its own; pack_python_test.cpp drives the same wizard with the
// real module.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <set>

#include "packer/button_picture.h"
#include "packer_test_support.h"

namespace zorvik {

namespace {

// animation_pack as these tests want it: each check says yes for the texts in its set.
class CRecordingPackModule : public CPackModule {
public:
    // A text is accepted only if it stands in the set exactly as the wizard passes it, so an empty
    // set refuses everything. Tests change the sets between clicks to steer the wizard.
    std::set<QString> validNames, existing, swf, png;
    // Empty means that writing succeeds. A text is the reason the wizard gets to sort into one of
    // its messages.
    std::optional<std::string> archiveFailure;
    std::vector<QString> calls;  // "is_png_file /path" ...
    std::vector<PackArchiveRequest> archived;

    bool IsValidTargetName(const QString& text) override {
        return Record("is_valid_target_name", text, validNames);
    }
    bool IsFileExists(const QString& path) override {
        return Record("is_file_exists", path, existing);
    }
    bool IsSwfFile(const QString& path) override { return Record("is_swf_file", path, swf); }
    bool IsPngFile(const QString& path) override { return Record("is_png_file", path, png); }
    std::optional<std::string> ArchiveSwf(const PackArchiveRequest& request) override {
        // The request is kept even when a failure is returned, so this list counts attempts and
        // not packs written. Nothing is put on disk.
        archived.push_back(request);
        return archiveFailure;
    }

private:
    bool Record(const char* name, const QString& text, const std::set<QString>& yes) {
        // The call is noted before the answer is known, so refused checks appear in the order too.
        // Both places are filled in one pass, so a path that itself contains "%2" is not changed.
        calls.push_back(QStringLiteral("%1 %2").arg(QLatin1String(name), text));
        return yes.contains(text);
    }
};

// The sets filled here let a walk with good entries reach the last page. A test then spoils one
// answer or one entry and sees what the wizard makes of it.
class PackWizardTest : public PackWizardFixture<CRecordingPackModule> {
protected:
    void SetUp() override {
        // The base class goes first, because the sets below are built from its paths. The set of
        // existing files stays empty, so a target counts as new unless a test says otherwise.
        PackWizardFixture::SetUp();
        m_module.swf = {m_movie};
        // wide.png is accepted as a PNG on purpose: it is 75 x 60, and only the wizard's own size
        // check may refuse it.
        m_module.png = {Path("idle.png"), Path("highlighted.png"), Path("pressed.png"),
                        Path("wide.png")};
        m_module.validNames = {m_target};
    }

    // Fill the current page with good entries.
    void FillMoviePage() {
        // Both entries are needed before Next is enabled. "Comics" is also the category the later
        // tests expect to find in the data and in the archive request.
        m_driver->Type(kMoviePathBox, m_movie);
        m_driver->ChooseCategory("Comics");
    }
    void FillPicturesPage(const QString& idle = {}, const QString& highlighted = {},
                          const QString& pressed = {}) {
        // An empty argument stands for the good picture of that box, so this helper cannot be used
        // to clear a box.
        m_driver->Type(kIdlePictureBox, idle.isEmpty() ? Path("idle.png") : idle);
        m_driver->Type(kHighlightedPictureBox,
                       highlighted.isEmpty() ? Path("highlighted.png") : highlighted);
        m_driver->Type(kPressedPictureBox, pressed.isEmpty() ? Path("pressed.png") : pressed);
    }
    // Walks with good entries up to `page`.
    void GoTo(int page) {
        // Goes forward only, and does nothing when the wizard is already on `page` or past it.
        // From the welcome page to the target page it clicks Next three times, filling pages 1 and
        // 2 on the way. The target page is not filled here, so a test that wants to go further
        // types the target itself.
        while (m_driver->Page() < page) {
            if (m_driver->Page() == CPackWizard::kMoviePage)
                FillMoviePage();
            if (m_driver->Page() == CPackWizard::kPicturesPage)
                FillPicturesPage();
            const int before = m_driver->Page();
            m_driver->Click(QWizard::NextButton);
            // This also ends the loop: if a page refused to move on, the page number would stay
            // the same and the loop would run forever.
            ASSERT_EQ(m_driver->Page(), before + 1);
        }
    }
};

TEST_F(PackWizardTest, PagesComeFromTheirTemplatesWithTheirHeadersAndControls) {
    EXPECT_EQ(m_wizard->windowTitle(), LoadString(kPackMessageCaption));
    EXPECT_EQ(m_wizard->wizardStyle(), QWizard::ModernStyle);
    // Pixmaps have no comparison of their own, so their sizes stand for them here and at the
    // watermark below.
    EXPECT_EQ(m_wizard->pixmap(QWizard::LogoPixmap).size(), LoadBitmap(kWizardHeaderBitmap).size());
    struct Case {
        int page;
        unsigned title;  // 0: no header
        unsigned subTitle;
        std::vector<int> controls;
    };
    const Case cases[] = {
        {CPackWizard::kWelcomePage, 0, 0, {kTitleText}},
        {CPackWizard::kMoviePage,
         kMoviePageTitle,
         kMoviePageSubTitle,
         {kMoviePathBox, kMovieBrowseButton, kCategoryBox}},
        {CPackWizard::kPicturesPage,
         kPicturesPageTitle,
         kPicturesPageSubTitle,
         {kIdlePictureBox, kHighlightedPictureBox, kPressedPictureBox, kIdleBrowseButton,
          kHighlightedBrowseButton, kPressedBrowseButton}},
        {CPackWizard::kTargetPage,
         kTargetPageTitle,
         kTargetPageSubTitle,
         {kTargetPathBox, kTargetBrowseButton}},
        {CPackWizard::kCompletionPage, 0, 0, {kTitleText}},
    };
    // GoTo and its page + 1 check rely on the ids running from 0 to 4 without a gap.
    EXPECT_EQ(m_wizard->pageIds(), QList<int>({0, 1, 2, 3, 4}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QWizardPage* page = m_wizard->page(c.page);
        // An ASSERT and not an EXPECT, because everything after it in the loop uses the page.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), c.title ? LoadString(c.title) : QString());
        EXPECT_EQ(page->subTitle(), c.subTitle ? LoadString(c.subTitle) : QString());
        // Two empty texts would pass the comparison above, so a header that should be there is
        // also required to hold something.
        EXPECT_FALSE(c.title && page->title().isEmpty()) << "the string exists";
        // The watermark on the pages without a header, and only there.
        const QPixmap watermark = page->pixmap(QWizard::WatermarkPixmap);
        if (c.title)
            EXPECT_TRUE(watermark.isNull());
        else
            EXPECT_EQ(watermark.size(), LoadBitmap(kWizardWatermarkBitmap).size());
        // For the same reason: two null bitmaps both have the size 0 x 0 and would compare equal.
        EXPECT_FALSE(LoadBitmap(kWizardWatermarkBitmap).isNull());
        for (int id : c.controls)
            EXPECT_NE(FindControl(*page, id), nullptr) << id;
        // All five boxes are looked for on each page and those of other pages are skipped. That a
        // box is on its right page was settled by the list of controls just before.
        for (int box : {kMoviePathBox, kIdlePictureBox, kHighlightedPictureBox, kPressedPictureBox,
                        kTargetPathBox}) {
            if (auto* combo = FindControl<QComboBox>(*page, box)) {
                EXPECT_TRUE(combo->isEditable());
                // The limit sits in the edit line itself, so typing cannot go beyond the length a
                // pack's field may have.
                EXPECT_EQ(combo->lineEdit()->maxLength(), kPackFieldChars);
                EXPECT_EQ(combo->currentText(), QString());
            }
        }
        // Only the welcome and completion pages have this label. Its font has to be the very one
        // handed in with the wizard's data, which is bold and 12 points.
        if (auto* title = FindControl<QLabel>(*page, kTitleText)) {
            EXPECT_EQ(title->font(), m_data.titleFont);
            EXPECT_EQ(title->font().weight(), QFont::Bold);
            EXPECT_EQ(title->font().pointSize(), 12);
        }
    }
    auto* categories =
        FindControl<QComboBox>(*m_wizard->page(CPackWizard::kMoviePage), kCategoryBox);
    // The order counts as well as the names, since both lists are compared position by position.
    QStringList expected;
    for (const char* name : kPackCategories)
        expected << name;
    QStringList offered;
    for (int i = 0; i < categories->count(); ++i)
        offered << categories->itemText(i);
    EXPECT_EQ(offered, expected);
    // The expected list comes from kPackCategories, so a change in that table would go unnoticed
    // by the comparison alone; the first and last names are therefore spelled out.
    EXPECT_EQ(expected.first(), "Emoticons");
    EXPECT_EQ(expected.last(), "Other");
    // An index of -1 means nothing is chosen, which is what holds Next back until the user picks a
    // category.
    EXPECT_EQ(categories->currentIndex(), -1) << "no category until the user picks one";
}

TEST_F(PackWizardTest, EveryPageHasMnemonicsOfItsOwn) {
    // The letter after "&" in a text, lower case; 0 for none ("&&" is a plain "&").
    const auto mnemonic = [](const QString& text) -> QChar {
        // The loop ends one short of the last character so that the one after "&" can be read; an
        // "&" at the very end gives no letter. In "Salt && &Pepper" the doubled pair is skipped
        // whole and the answer is "p".
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '&' && text[i + 1] == '&')
                ++i;
            else if (text[i] == '&')
                return text[i + 1].toLower();
        }
        return QChar();
    };
    for (int id : m_wizard->pageIds()) {
        SCOPED_TRACE(id);
        // The wizard's own buttons count on every page: Alt+B is Back wherever Back is.
        QStringList texts;
        for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton,
                                            QWizard::FinishButton, QWizard::CancelButton})
            texts << m_wizard->buttonText(which);
        QWizardPage* page = m_wizard->page(id);
        for (const QAbstractButton* button : page->findChildren<QAbstractButton*>())
            texts << button->text();
        // The letter in a label works as a shortcut only if the label has a buddy to give the
        // focus to; other labels cannot clash.
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (label->buddy())
                texts << label->text();
        }
        std::set<QChar> seen;
        for (const QString& text : texts) {
            const QChar letter = mnemonic(text);
            // Texts without a mnemonic all give the null character and would count as clashes
            // among themselves. For the others, insert reports false when the letter is already
            // taken on this page.
            if (!letter.isNull()) {
                EXPECT_TRUE(seen.insert(letter).second) << text.toStdString();
            }
        }
    }
}

TEST_F(PackWizardTest, NextIsOfferedOnlyOnceThePageIsFilled) {
    EXPECT_EQ(m_driver->Page(), CPackWizard::kWelcomePage);
    // The welcome page has nothing to fill in, so Next is there from the start; being the first
    // page, it has no way back.
    EXPECT_TRUE(m_driver->Offers(QWizard::NextButton));
    EXPECT_FALSE(m_driver->Offers(QWizard::BackButton));
    m_driver->Click(QWizard::NextButton);

    // Each page: the boxes filled one by one; Next only once all of them hold something.
    EXPECT_EQ(m_driver->Page(), CPackWizard::kMoviePage);
    EXPECT_TRUE(m_driver->Offers(QWizard::BackButton));
    EXPECT_FALSE(m_driver->Offers(QWizard::NextButton));
    m_driver->Type(kMoviePathBox, m_movie);
    EXPECT_FALSE(m_driver->Offers(QWizard::NextButton)) << "no category yet";
    m_driver->ChooseCategory("Flags");
    EXPECT_TRUE(m_driver->Offers(QWizard::NextButton));
    // Enabling has to work in both directions: the category is still chosen, yet one emptied box
    // is enough to take Next away.
    m_driver->Type(kMoviePathBox, "");
    EXPECT_FALSE(m_driver->Offers(QWizard::NextButton)) << "the movie box emptied again";
    m_driver->Type(kMoviePathBox, m_movie);
    m_driver->Click(QWizard::NextButton);

    EXPECT_EQ(m_driver->Page(), CPackWizard::kPicturesPage);
    const int boxes[] = {kIdlePictureBox, kHighlightedPictureBox, kPressedPictureBox};
    // Next is looked at before each box is filled, so it has to be off with none, one and two
    // boxes filled, and on only after the third. One picture serves for all three boxes, since
    // they do not have to differ.
    for (int box : boxes) {
        EXPECT_FALSE(m_driver->Offers(QWizard::NextButton)) << box;
        EXPECT_TRUE(m_driver->Offers(QWizard::BackButton));
        m_driver->Type(box, Path("idle.png"));
    }
    EXPECT_TRUE(m_driver->Offers(QWizard::NextButton));
    m_driver->Click(QWizard::NextButton);

    EXPECT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
    EXPECT_FALSE(m_driver->Offers(QWizard::NextButton));
    EXPECT_TRUE(m_driver->Offers(QWizard::BackButton));
    m_driver->Type(kTargetPathBox, m_target);
    EXPECT_TRUE(m_driver->Offers(QWizard::NextButton));
    m_driver->Click(QWizard::NextButton);

    EXPECT_EQ(m_driver->Page(), CPackWizard::kCompletionPage);
    EXPECT_TRUE(m_driver->Offers(QWizard::BackButton));
    EXPECT_TRUE(m_driver->Offers(QWizard::FinishButton));
    EXPECT_FALSE(m_driver->Offers(QWizard::NextButton));
    m_driver->Click(QWizard::FinishButton);
    // A dialog starts out with the result Rejected, so Accepted shows that Finish has closed it
    // and not something else.
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(m_wizard->isVisible());
}

TEST_F(PackWizardTest, FieldsFollowTheBoxesAndKeepTheirValuesGoingBackAndForth) {
    GoTo(CPackWizard::kTargetPage);
    // The data is read while the wizard is still open: the values are there as soon as their pages
    // are filled, not only after Finish.
    EXPECT_EQ(m_data.moviePath, m_movie);
    EXPECT_EQ(m_data.category, "Comics");
    EXPECT_EQ(m_data.idlePicture, Path("idle.png"));
    EXPECT_EQ(m_data.highlightedPicture, Path("highlighted.png"));
    EXPECT_EQ(m_data.pressedPicture, Path("pressed.png"));
    m_driver->Type(kTargetPathBox, m_target);
    // No button was clicked since the typing, so the field follows the box itself.
    EXPECT_EQ(m_data.targetPath, m_target);

    // Two steps back lead from page 3 to page 1. The way forward then runs the checks of both
    // pages again on the texts they kept, and the target typed before has to be there still.
    m_driver->Click(QWizard::BackButton);
    m_driver->Click(QWizard::BackButton);
    ASSERT_EQ(m_driver->Page(), CPackWizard::kMoviePage);
    EXPECT_EQ(m_driver->Find<QComboBox>(kMoviePathBox)->currentText(), m_movie);
    EXPECT_EQ(m_driver->Find<QComboBox>(kCategoryBox)->currentText(), "Comics");
    m_driver->Click(QWizard::NextButton);
    EXPECT_EQ(m_driver->Find<QComboBox>(kPressedPictureBox)->currentText(), Path("pressed.png"));
    m_driver->Click(QWizard::NextButton);
    EXPECT_EQ(m_driver->Find<QComboBox>(kTargetPathBox)->currentText(), m_target);
    EXPECT_EQ(m_data.targetPath, m_target);
}

TEST_F(PackWizardTest, AMovieThatIsNoFlashFileKeepsTheWizardOnItsPage) {
    GoTo(CPackWizard::kMoviePage);
    m_driver->Type(kMoviePathBox, Path("idle.png"));
    m_driver->ChooseCategory("Other");
    ASSERT_TRUE(m_driver->Offers(QWizard::NextButton)) << "Next is enabled: both fields hold text";
    {
        // The braces end this recorder before the next one is set up, so each of them sees the
        // messages of its own click only.
        CMessageAnswers answers;
        m_driver->Click(QWizard::NextButton);
        ASSERT_EQ(answers.Seen().size(), 1u);
        EXPECT_EQ(answers.Seen()[0].caption, LoadString(kPackMessageCaption));
        EXPECT_EQ(answers.Seen()[0].text, LoadString(kNotSwfMessage));
        EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.Seen()[0].buttons, QMessageBox::Ok);
    }
    EXPECT_EQ(m_driver->Page(), CPackWizard::kMoviePage);
    // One question and no other: the module is asked about the movie once, with the text exactly
    // as typed.
    EXPECT_EQ(m_module.calls, std::vector<QString>{"is_swf_file " + Path("idle.png")});

    m_driver->Type(kMoviePathBox, m_movie);
    // The refusal leaves nothing behind: with a good movie in the same box the next click goes
    // through without a message.
    CMessageAnswers none;
    m_driver->Click(QWizard::NextButton);
    EXPECT_TRUE(none.Seen().empty());
    EXPECT_EQ(m_driver->Page(), CPackWizard::kPicturesPage);
}

TEST_F(PackWizardTest, PicturesAreCheckedInTurnAndTheFirstFailureIsTold) {
    WritePicture(Path("notpng.png"), kButtonPictureWidth, kButtonPictureHeight);
    const QString notPng = Path("notpng.png");  // the module says no, whatever the file is
    const QString wide = Path("wide.png");
    const QString idle = Path("idle.png"), highlighted = Path("highlighted.png"),
                  pressed = Path("pressed.png");
    struct Case {
        const char* what;
        QString idle, highlighted, pressed;
        unsigned message;  // 0: the wizard moves on
        int pngChecks;     // how many pictures the module was asked about
    };
    // In the first four rows a later picture is bad as well, so a wizard that checked in another
    // order would show a different message or ask about more files. A picture is first checked to
    // be a PNG and then measured: in "highlighted 75 x 60" the module is asked about idle and
    // highlighted, the size then fails, and pressed is never reached, which makes 2 checks.
    const Case cases[] = {
        {"idle not PNG", notPng, wide, notPng, kIdleNotPngMessage, 1},
        {"idle 75 x 60", wide, notPng, notPng, kIdleSizeMessage, 1},
        {"highlighted not PNG", idle, notPng, wide, kHighlightedNotPngMessage, 2},
        {"highlighted 75 x 60", idle, wide, notPng, kHighlightedSizeMessage, 2},
        {"pressed not PNG", idle, highlighted, notPng, kPressedNotPngMessage, 3},
        {"pressed 75 x 60", idle, highlighted, wide, kPressedSizeMessage, 3},
        {"all good", idle, highlighted, pressed, 0, 3},
    };
    // Done once for all rows, since each refusal leaves the wizard on this page. The row with good
    // pictures moves on and therefore has to stay last.
    GoTo(CPackWizard::kPicturesPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillPicturesPage(c.idle, c.highlighted, c.pressed);
        // Cleared after the filling, so that what is counted below comes from the click alone.
        m_module.calls.clear();
        CMessageAnswers answers;
        m_driver->Click(QWizard::NextButton);
        std::vector<QString> expected;
        if (c.message)
            expected.push_back(LoadString(c.message));
        EXPECT_EQ(answers.Texts(), expected);
        for (const SeenMessage& seen : answers.Seen())
            EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(m_driver->Page(),
                  c.message ? CPackWizard::kPicturesPage : CPackWizard::kTargetPage);
        const std::vector<QString> asked(m_module.calls);
        const QString order[] = {c.idle, c.highlighted, c.pressed};
        // The loop below reads as many entries as expected, so the number has to be right before
        // it starts.
        ASSERT_EQ(asked.size(), static_cast<size_t>(c.pngChecks));
        for (int i = 0; i < c.pngChecks; ++i)
            EXPECT_EQ(asked[i], "is_png_file " + order[i]);
    }
}

TEST_F(PackWizardTest, TheTargetIsCheckedAskedAboutAndWritten) {
    struct Case {
        const char* what;
        bool validName;
        bool exists;
        QMessageBox::StandardButton answer;  // to the question whether to replace it
        std::vector<unsigned> messages;
        bool written;
    };
    // The rows follow the order of the checks: a bad name ends it at once, an existing file needs
    // the user's consent, and a new file is written without a question.
    const Case cases[] = {
        {"a name the module refuses",
         false,
         false,
         QMessageBox::Ok,
         {kBadTargetNameMessage},
         false},
        {"an existing file, Cancel",
         true,
         true,
         QMessageBox::Cancel,
         {kTargetExistsQuestion},
         false},
        {"an existing file, OK", true, true, QMessageBox::Ok, {kTargetExistsQuestion}, true},
        {"a new file", true, false, QMessageBox::Ok, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that writes the pack ends on the completion page, so every row starts with a
        // wizard of its own. The module's records are cleared by hand.
        NewWizard();
        m_module.archived.clear();
        GoTo(CPackWizard::kTargetPage);
        m_driver->Type(kTargetPathBox, m_target);
        // The two sets are what sets the rows apart. The same target is typed each time; only the
        // module's answers about it change.
        m_module.validNames = c.validName ? std::set<QString>{m_target} : std::set<QString>{};
        m_module.existing = c.exists ? std::set<QString>{m_target} : std::set<QString>{};
        m_module.calls.clear();
        // The answer is handed over before the click because the message box appears in the course
        // of it. The row with a new file shows no box and does not use it.
        CMessageAnswers answers({c.answer});
        m_driver->Click(QWizard::NextButton);

        std::vector<QString> expected;
        for (unsigned id : c.messages)
            expected.push_back(LoadString(id));
        EXPECT_EQ(answers.Texts(), expected);
        if (!answers.Seen().empty()) {
            EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Warning);
            // Only the question about replacing a file offers a choice; a refused name is just
            // told, with OK alone.
            EXPECT_EQ(answers.Seen()[0].buttons,
                      c.exists ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
        }
        // After Cancel nothing is handed to the module and the user stays on the page, free to
        // type another name.
        EXPECT_EQ(m_module.archived.size(), c.written ? 1u : 0u);
        EXPECT_EQ(m_driver->Page(),
                  c.written ? CPackWizard::kCompletionPage : CPackWizard::kTargetPage);
        // The name is checked before the disk is looked at, so a refused name leaves only the
        // first of the two calls.
        const std::vector<QString> checks = {"is_valid_target_name " + m_target,
                                             "is_file_exists " + m_target};
        EXPECT_EQ(m_module.calls, c.validName ? checks : std::vector<QString>{checks[0]});
    }
}

TEST_F(PackWizardTest, ArchiveSwfGetsTheSevenTextsInItsOrder) {
    GoTo(CPackWizard::kTargetPage);
    m_driver->Type(kTargetPathBox, m_target);
    m_driver->Click(QWizard::NextButton);
    // Exactly one request from one click; the ASSERT also guards the access to the first element.
    ASSERT_EQ(m_module.archived.size(), 1u);
    const PackArchiveRequest& request = m_module.archived[0];
    // The only one of the seven texts that no page asks for. The other six come from the boxes,
    // and all seven differ, so two swapped fields would show up here.
    EXPECT_EQ(request.flashPlayerFolder,
              QString::fromLocal8Bit(qgetenv("ZORVIK_STAGE_DIR")) + "/flash_player");
    EXPECT_EQ(request.targetPath, m_target);
    EXPECT_EQ(request.moviePath, m_movie);
    EXPECT_EQ(request.idlePicture, Path("idle.png"));
    EXPECT_EQ(request.highlightedPicture, Path("highlighted.png"));
    EXPECT_EQ(request.pressedPicture, Path("pressed.png"));
    EXPECT_EQ(request.category, "Comics");
}

TEST_F(PackWizardTest, AFailedArchiveIsToldByItsReasonAndKeepsTheTargetPage) {
    struct Case {
        std::string failure;
        unsigned message;
    };
    // The wording decides, not the exception's class: the third row names none and is still
    // recognised. It holds both phrases, and the missing folder wins over the denied permission. A
    // reason with neither phrase gets the general message.
    const Case cases[] = {
        {"<class 'FileNotFoundError'>: [Errno 2] No such file or directory: '/nowhere/a.zorvik'",
         kNoSuchFolderMessage},
        {"<class 'PermissionError'>: [Errno 13] Permission denied: '/root/a.zorvik'",
         kPermissionDeniedMessage},
        {"No such file or directory, and then Permission denied", kNoSuchFolderMessage},
        {"<class 'ValueError'>: the movie is empty", kPackNotWrittenMessage},
    };
    // One wizard and one typed target serve all rows, so every failure has to leave the page ready
    // for another click on Next.
    GoTo(CPackWizard::kTargetPage);
    m_driver->Type(kTargetPathBox, m_target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        m_module.archiveFailure = c.failure;
        CMessageAnswers answers;
        m_driver->Click(QWizard::NextButton);
        ASSERT_EQ(answers.Seen().size(), 1u);
        EXPECT_EQ(answers.Seen()[0].text, LoadString(c.message));
        // A failed write is shown as an error, while entries refused by the checks before it get a
        // warning.
        EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
    }
    // With the failure taken away, the same click on the same entries now succeeds; nothing has to
    // be typed again.
    m_module.archiveFailure.reset();
    m_driver->Click(QWizard::NextButton);
    EXPECT_EQ(m_driver->Page(), CPackWizard::kCompletionPage);
}

TEST_F(PackWizardTest, WithoutTheApplicationFolderNoPackIsWritten) {
    QFile registry(Path("registry.ini"));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    // The section is there but holds no values, so the application's folder cannot be found in it.
    registry.write("[SOFTWARE\\Quenlo\\Zorvik]\n");
    registry.close();
    GoTo(CPackWizard::kTargetPage);
    // Switched only once the wizard stands on the target page, which shows that the folder is
    // looked up when the pack is to be written and not when the wizard starts.
    qputenv("ZORVIK_MACHINE_REGISTRY", registry.fileName().toUtf8());
    m_driver->Type(kTargetPathBox, m_target);
    CMessageAnswers answers;
    m_driver->Click(QWizard::NextButton);
    // Put back before the first ASSERT: a failed one leaves the test at once, and later tests in
    // this process would then read the wrong registry.
    qputenv("ZORVIK_MACHINE_REGISTRY", m_registry);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text, LoadString(kNoFlashPlayerFolderMessage));
    EXPECT_EQ(answers.Seen()[0].icon, QMessageBox::Warning);
    // The missing folder is noticed before the module is asked to write, so not even an attempt is
    // recorded.
    EXPECT_TRUE(m_module.archived.empty());
    EXPECT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
}

TEST_F(PackWizardTest, BrowseButtonsChooseFilesWithTheirFilters) {
    WritePicture(Path("chosen.png"), kButtonPictureWidth, kButtonPictureHeight);
    QFile(Path("chosen.swf")).open(QIODevice::WriteOnly);
    QFile(Path("older.zorvik")).open(QIODevice::WriteOnly);
    struct Case {
        int page;
        int button;
        int box;
        QString filter;
        QFileDialog::AcceptMode mode;
        QString typed;     // typed into the dialog's file name box
        QString expected;  // what the field then holds
        // A pointer to a member, so that one loop can check the field behind each box.
        QString PackWizardData::*field;
    };
    // The rows are in the order of the pages, because GoTo walks forward only. The last row is
    // typed without a suffix and has to come back with one: "new pack" becomes "new pack.zorvik".
    const Case cases[] = {
        {CPackWizard::kMoviePage, kMovieBrowseButton, kMoviePathBox,
         "Flash Files: *.swf (*.swf *.SWF)", QFileDialog::AcceptOpen, "chosen.swf",
         Path("chosen.swf"), &PackWizardData::moviePath},
        {CPackWizard::kPicturesPage, kIdleBrowseButton, kIdlePictureBox,
         "PNG Image Files: *.png (*.png *.PNG)", QFileDialog::AcceptOpen, "chosen.png",
         Path("chosen.png"), &PackWizardData::idlePicture},
        {CPackWizard::kPicturesPage, kHighlightedBrowseButton, kHighlightedPictureBox,
         "PNG Image Files: *.png (*.png *.PNG)", QFileDialog::AcceptOpen, "chosen.png",
         Path("chosen.png"), &PackWizardData::highlightedPicture},
        {CPackWizard::kPicturesPage, kPressedBrowseButton, kPressedPictureBox,
         "PNG Image Files: *.png (*.png *.PNG)", QFileDialog::AcceptOpen, "chosen.png",
         Path("chosen.png"), &PackWizardData::pressedPicture},
        {CPackWizard::kTargetPage, kTargetBrowseButton, kTargetPathBox,
         "Zorvik Animation Files: *.zorvik (*.zorvik *.ZORVIK)", QFileDialog::AcceptSave,
         "new pack", Path("new pack.zorvik"), &PackWizardData::targetPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        GoTo(c.page);
        // The box names a file of the test's folder: the dialog opens there.
        m_driver->Type(c.box, Path("idle.png"));
        QStringList filters;
        QFileDialog::AcceptMode mode{};
        QString folder;
        // The step has to be in place before the button is clicked, since the dialog is opened and
        // answered within Browse. It copies what it sees into the locals, which outlive the
        // dialog.
        CFileDialogStep choose([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            mode = dialog.acceptMode();
            folder = dialog.directory().absolutePath();
            TypeAndAccept(dialog, c.typed);
        });
        m_driver->Browse(c.button);
        ASSERT_TRUE(choose.Ran());
        EXPECT_EQ(filters, QStringList{c.filter});
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(folder, QDir(m_folder.path()).absolutePath());
        // The data and the box are checked separately: a choice has to reach both.
        EXPECT_EQ(m_data.*(c.field), c.expected);
        EXPECT_EQ(m_driver->Find<QComboBox>(c.box)->currentText(), c.expected);

        // Cancelling the dialog leaves the field as it was.
        CFileDialogStep cancel([](QFileDialog& dialog) { dialog.reject(); });
        m_driver->Browse(c.button);
        ASSERT_TRUE(cancel.Ran());
        EXPECT_EQ(m_data.*(c.field), c.expected);
        // The page after it needs a sound entry of its own to move on.
        if (c.page == CPackWizard::kMoviePage)
            FillMoviePage();
        if (c.page == CPackWizard::kPicturesPage)
            FillPicturesPage();
    }
}

TEST_F(PackWizardTest, AChoiceTooLongForThePathBufferLeavesTheFieldAsItWas) {
    // A file whose path is longer than the 249 characters a chosen path may have.
    const QString name = QString(240, QLatin1Char('m')) + ".swf";
    const QString longPath = Path(name);
    // How long the path gets depends on where the temporary folder lies, so the test makes sure of
    // it first.
    ASSERT_GT(longPath.size(), kBrowsePathChars);
    QFile(longPath).open(QIODevice::WriteOnly);
    // The short path goes through the very same steps and is taken, so the refusal of the other
    // one is due to its length.
    for (const QString& chosen : {longPath, m_movie}) {
        // Set anew for each round, so that an untouched field can be told from one that was cut
        // short or emptied.
        QString field = Path("earlier.swf");
        // The dialog opens in the test's folder, where both files lie.
        CFileDialogStep choose(
            [&](QFileDialog& dialog) { TypeAndAccept(dialog, QFileInfo(chosen).fileName()); });
        // The result tells whether the field was changed: false for the long path, with the
        // earlier text still in place.
        const bool taken =
            BrowseForFile(field, m_wizard->currentPage(), kFlashFileFilter, BrowseKind::Open);
        ASSERT_TRUE(choose.Ran());
        EXPECT_EQ(taken, chosen == m_movie) << chosen.size();
        EXPECT_EQ(field, chosen == m_movie ? m_movie : Path("earlier.swf"));
    }
}

TEST(ButtonPicture, OnlyAPictureOfExactly74By60Counts) {
    TestApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = [&](const char* name) { return folder.filePath(name); };
    {
        // The braces close the files before the pictures are looked at; bytes still waiting in a
        // write buffer would not be on disk yet.
        WritePicture(path("whole.png"), 74, 60);
        QFile whole(path("whole.png"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(path("cut.png"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));  // its header still says 74 x 60
        QFile text(path("text.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all");
    }
    struct Case {
        QString file;
        bool expected;
    };
    // Each side is tried one pixel too large and one too small, and 60 x 74 catches width and
    // height being swapped. cut.png has the right size in its header and still has to fail, so
    // reading the header alone is not enough. A missing file and an empty path give a plain no.
    const Case cases[] = {
        {WritePicture(path("button.png"), 74, 60), true},
        {WritePicture(path("wide.png"), 75, 60), false},
        {WritePicture(path("narrow.png"), 73, 60), false},
        {WritePicture(path("tall.png"), 74, 61), false},
        {WritePicture(path("low.png"), 74, 59), false},
        {WritePicture(path("turned.png"), 60, 74), false},
        {WritePicture(path("button.jpg"), 74, 60, "JPEG"), true},  // the PNG check is not this one
        {path("cut.png"), false},
        {path("text.png"), false},
        {path("missing.png"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsButtonPicture(c.file), c.expected) << c.file.toStdString();
}

}  // namespace

}  // namespace zorvik
