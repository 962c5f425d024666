// The pack creator as the program runs it: the wizard on the real interpreter with the staged
// animation_pack, writing real packs signed with the user's own key (in a configuration folder
// of the test's own), which the same module then installs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "installer/pack_python/pack_python.h"
#include "packer/button_picture.h"
#include "packer/python_pack_module.h"
#include "packer_test_support.h"

namespace zorvik {

namespace {

QString StageDir() {
    return QString::fromLocal8Bit(qgetenv("ZORVIK_STAGE_DIR"));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One interpreter for the whole program, as in the real one: the user's configuration folder
// (where the signing key is made) is the test's own, set before Python reads the environment.
class PythonEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        ASSERT_NO_THROW(InitPackPython((StageDir() + "/modules").toStdString()));
    }
    void TearDown() override { ShutdownPackPython(); }

private:
    QTemporaryDir m_config;
};

const auto* const g_python = ::testing::AddGlobalTestEnvironment(new PythonEnvironment);

class PackCreatorTest : public PackWizardFixture<CPythonPackModule> {
protected:
    void SetUp() override {
        ASSERT_TRUE(IsPackPythonReady());
        PackWizardFixture::SetUp();
    }

    // Types the entries of the current page and clicks Next, answering the boxes that open;
    // returns their texts.
    std::vector<QString> Next(std::vector<QMessageBox::StandardButton> answers = {}) {
        CMessageAnswers boxes(std::move(answers));
        m_driver->Click(QWizard::NextButton);
        return boxes.Texts();
    }
    void Pictures(const QString& idle, const QString& highlighted, const QString& pressed) {
        m_driver->Type(kIdlePictureBox, idle);
        m_driver->Type(kHighlightedPictureBox, highlighted);
        m_driver->Type(kPressedPictureBox, pressed);
    }
    void GoToTarget() {
        m_driver->Click(QWizard::NextButton);
        m_driver->Type(kMoviePathBox, m_movie);
        m_driver->ChooseCategory("Comics");
        ASSERT_EQ(Next(), std::vector<QString>{});
        Pictures(Path("idle.png"), Path("highlighted.png"), Path("pressed.png"));
        ASSERT_EQ(Next(), std::vector<QString>{});
        ASSERT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
    }
};

TEST_F(PackCreatorTest, EveryEntryIsCheckedAndTheWrittenPackInstalls) {
    m_driver->Click(QWizard::NextButton);
    // A picture is no Flash movie.
    m_driver->Type(kMoviePathBox, Path("idle.png"));
    m_driver->ChooseCategory("Comics");
    EXPECT_EQ(Next(), std::vector<QString>{LoadString(kNotSwfMessage)});
    EXPECT_EQ(m_driver->Page(), CPackWizard::kMoviePage);
    m_driver->Type(kMoviePathBox, m_movie);
    EXPECT_EQ(Next(), std::vector<QString>{});

    // A text file named .png, then a picture one pixel too wide.
    WriteFile(Path("text.png"), "no picture");
    Pictures(Path("text.png"), Path("highlighted.png"), Path("pressed.png"));
    EXPECT_EQ(Next(), std::vector<QString>{LoadString(kIdleNotPngMessage)});
    Pictures(Path("wide.png"), Path("highlighted.png"), Path("pressed.png"));
    EXPECT_EQ(Next(), std::vector<QString>{LoadString(kIdleSizeMessage)});
    EXPECT_EQ(m_driver->Page(), CPackWizard::kPicturesPage);
    Pictures(Path("idle.png"), Path("highlighted.png"), Path("pressed.png"));
    EXPECT_EQ(Next(), std::vector<QString>{});

    // A name that is no pack file, then a folder that does not exist.
    for (const QString& bad : {Path("dance.txt"), Path("nowhere/dance.zorvik")}) {
        m_driver->Type(kTargetPathBox, bad);
        EXPECT_EQ(Next(), std::vector<QString>{LoadString(kBadTargetNameMessage)});
        EXPECT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
    }
    m_driver->Type(kTargetPathBox, m_target);
    EXPECT_EQ(Next(), std::vector<QString>{});
    ASSERT_EQ(m_driver->Page(), CPackWizard::kCompletionPage);
    EXPECT_TRUE(ReadAll(m_target).startsWith("PK")) << "a zip archive";

    // The same module installs it: the user's own key is among the trusted ones.
    const QString scripts = Path("scripts");
    const PackCallResult installed =
        CallExtract((StageDir() + "/modules").toStdString(), m_target.toStdString(),
                    scripts.toStdString(), "", "2_3_0", false);
    ASSERT_TRUE(installed.succeeded) << installed.text;
    const QString folder = QString::fromStdString(installed.text);
    EXPECT_EQ(folder, scripts + "/My dance");
    EXPECT_EQ(ReadAll(folder + "/movie.swf"), ReadAll(m_movie));
    EXPECT_EQ(ReadAll(folder + "/button_idle.png"), ReadAll(Path("idle.png")));
    EXPECT_EQ(ReadAll(folder + "/button_highlighted.png"), ReadAll(Path("highlighted.png")));
    EXPECT_EQ(ReadAll(folder + "/button_pressed.png"), ReadAll(Path("pressed.png")));
    EXPECT_EQ(ReadAll(folder + "/flash_movie.py"),
              ReadAll(StageDir() + "/flash_player/flash_movie.py"));
    EXPECT_TRUE(ReadAll(folder + "/script.cfg").contains("category: name = Comics;"));
}

TEST_F(PackCreatorTest, EachButtonPictureOf75By60IsRefusedWithItsMessage) {
    struct Case {
        int wide;  // which picture is too wide: 0 idle, 1 highlighted, 2 pressed
        unsigned message;
    };
    const Case cases[] = {
        {0, kIdleSizeMessage}, {1, kHighlightedSizeMessage}, {2, kPressedSizeMessage}};
    m_driver->Click(QWizard::NextButton);
    m_driver->Type(kMoviePathBox, m_movie);
    m_driver->ChooseCategory("Other");
    ASSERT_EQ(Next(), std::vector<QString>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide);
        QString pictures[] = {Path("idle.png"), Path("highlighted.png"), Path("pressed.png")};
        pictures[c.wide] = Path("wide.png");
        Pictures(pictures[0], pictures[1], pictures[2]);
        EXPECT_EQ(Next(), std::vector<QString>{LoadString(c.message)});
        EXPECT_EQ(m_driver->Page(), CPackWizard::kPicturesPage);
    }
}

TEST_F(PackCreatorTest, AnExistingTargetIsReplacedOnlyAfterOk) {
    GoToTarget();
    WriteFile(m_target, "the user's older pack");
    const QStringList before = QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden);
    m_driver->Type(kTargetPathBox, m_target);

    EXPECT_EQ(Next({QMessageBox::Cancel}), std::vector<QString>{LoadString(kTargetExistsQuestion)});
    EXPECT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
    EXPECT_EQ(ReadAll(m_target), "the user's older pack") << "Cancel writes nothing";
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden), before)
        << "not even a temporary file";

    EXPECT_EQ(Next({QMessageBox::Ok}), std::vector<QString>{LoadString(kTargetExistsQuestion)});
    EXPECT_EQ(m_driver->Page(), CPackWizard::kCompletionPage);
    EXPECT_TRUE(ReadAll(m_target).startsWith("PK"));
}

TEST_F(PackCreatorTest, AMovieGoneBeforeTheWritingIsTold) {
    GoToTarget();
    ASSERT_TRUE(QFile::remove(m_movie));
    m_driver->Type(kTargetPathBox, m_target);
    CMessageAnswers boxes;
    m_driver->Click(QWizard::NextButton);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, LoadString(kNoSuchFolderMessage));
    EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(m_driver->Page(), CPackWizard::kTargetPage);
    EXPECT_FALSE(QFile::exists(m_target));
}

}  // namespace

}  // namespace zorvik
