// The whole road of a pack the user makes: the creator's wizard, driven through its pages on the
// real interpreter, writes a pack; the installer's whole run (installer_probe: Zorvik.Installer
// with its message boxes answered by the test) installs it into the user's scripts folder; the
// animation picker, open all the while, lists it at once, marked new, and it can be picked.
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "installer/pack_python/pack_python.h"
#include "packer/button_picture.h"
#include "packer/python_pack_module.h"
#include "packer_test_support.h"
#include "tests/app/child_process.h"
#include "zorvik/ui/dialogs/animation_picker.h"
#include "zorvik/ui/scripts/script_entry.h"

namespace zorvik {

namespace {

// Read from the environment at each call. The registry file, the Python modules and the flash
// player folder are all found below this one folder.
QString StageDir() {
    return QString::fromLocal8Bit(qgetenv("ZORVIK_STAGE_DIR"));
}

// Runs `step` on the animation picker once it is open.
void WhenPickerOpen(std::function<void(QWidget&)> step) {
    // PickAnimation returns only once its dialog is closed, so the step has to be set up
    // beforehand. This timer then fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget* modal = QApplication::activeModalWidget();
        // With no modal window yet, or one without the list control 1062, this tick does nothing
        // and the next one looks again 20 ms later.
        if (!modal || !FindControl<QListWidget>(*modal, 1062))
            return;
        // Stopped before the step runs: the step turns the event loop itself, and a timer still
        // running would start it a second time. It is deleted later because its own signal is
        // being handled here.
        timer->stop();
        timer->deleteLater();
        step(*modal);
    });
    timer->start();
}

TEST(PackLoop, AMadePackIsInstalledAndListedAsNewByTheOpenPicker) {
    TestApplication();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The user of this test: data and configuration folders of their own, the staged program.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("ZORVIK_MACHINE_REGISTRY", (StageDir() + "/registry.ini").toUtf8());
    // This is zorvik/scripts below XDG_DATA_HOME. Entries are later compared with it as exact
    // text.
    const QString scripts = home.filePath("data/zorvik/scripts");
    ASSERT_TRUE(QDir().mkpath(scripts));
    LoadResourceDLL();

    // 1. The creator writes the pack.
    const QString movie = WriteFlashMovie(home.filePath("clock.swf"));
    // 74 x 60 is the one size the wizard takes for a button picture; any other would keep it on
    // the pictures page.
    const QString pictures[] = {WritePicture(home.filePath("idle.png"), 74, 60),
                                WritePicture(home.filePath("highlighted.png"), 74, 60),
                                WritePicture(home.filePath("pressed.png"), 74, 60)};
    // The file name without its suffix becomes the name of the installed folder, which is how the
    // test finds the pack later.
    const QString pack = home.filePath("Ticking clock.zorvik");
    ASSERT_NO_THROW(InitPackPython((StageDir() + "/modules").toStdString()));
    {
        // The braces end the wizard and its module before the interpreter is shut down below.
        PackWizardData data;
        data.titleFont = MakeTitleFont();
        CPythonPackModule module;
        CPackWizard wizard(data, module);
        CWizardDriver driver(wizard);
        CMessageAnswers noBoxes;
        driver.Click(QWizard::NextButton);
        driver.Type(kMoviePathBox, movie);
        driver.ChooseCategory("Clocks");
        driver.Click(QWizard::NextButton);
        driver.Type(kIdlePictureBox, pictures[0]);
        driver.Type(kHighlightedPictureBox, pictures[1]);
        driver.Type(kPressedPictureBox, pictures[2]);
        driver.Click(QWizard::NextButton);
        driver.Type(kTargetPathBox, pack);
        driver.Click(QWizard::NextButton);
        // The wizard gets to this page only when the pack was written; a refusal or a failure
        // stays on the target page.
        ASSERT_EQ(driver.Page(), CPackWizard::kCompletionPage);
        driver.Click(QWizard::FinishButton);
        EXPECT_EQ(noBoxes.Texts(), std::vector<QString>{});
    }
    ShutdownPackPython();
    ASSERT_TRUE(QFile::exists(pack));

    // 2. and 3. The picker is open while the installer runs.
    std::vector<ScriptEntry> list = ReadScriptsTree();
    // The picker adds to this same list while it is open, so the count has to be taken before.
    const size_t before = list.size();
    // Starting in category 0 means that the 7 checked at the end comes from the picker's own move
    // to the new pack.
    SetPickerCategory(0);
    const std::string log = home.filePath("boxes.log").toStdString();
    // The step only stores its findings in these locals. They are checked after PickAnimation has
    // returned, since an ASSERT inside the step would leave it with the dialog still open.
    std::optional<int> installerStatus;
    bool listed = false, markedNew = false;
    int category = -1;
    WhenPickerOpen([&](QWidget& picker) {
        CChildProcess installer(
            ZORVIK_INSTALLER_PROBE,
            TestEnvironment(
                {{"QT_QPA_PLATFORM", "offscreen"}, {"PROBE_LOG", log}, {"PROBE_ANSWERS", "ok"}}),
            {pack.toStdString()});
        installerStatus = installer.WaitForExit(std::chrono::seconds(120));
        auto* view = FindControl<QListWidget>(picker, 1062);
        QListWidgetItem* fresh = nullptr;
        // At most 1500 waits of 20 ms, about 30 seconds; qWait lets the open picker handle its
        // events meanwhile.
        for (int tries = 0; tries < 1500 && !fresh; ++tries) {
            QTest::qWait(20);
            for (int row = 0; row < view->count(); ++row) {
                // A row is not a position in the list: each item carries that index as user data,
                // and it is checked against the size before it is used.
                const size_t index = view->item(row)->data(Qt::UserRole).toUInt();
                if (index < list.size() &&
                    list[index].folder == (scripts + "/Ticking clock").toStdString())
                    fresh = view->item(row);
            }
        }
        category = PickerCategory();
        if (!fresh) {
            QTest::keyClick(&picker, Qt::Key_Escape);  // never leave the dialog open
            return;
        }
        listed = true;
        const QImage icon = fresh->icon().pixmap(QSize(74, 60)).toImage();
        // The mark is a red spot near the top of the icon. White has 255 in both channels and
        // fails on green; black fails on red.
        markedNew = qRed(icon.pixel(42, 2)) > 200 && qGreen(icon.pixel(42, 2)) < 120;
        view->setCurrentItem(fresh);
        // Button 1 takes the current item and closes the dialog, which lets PickAnimation return.
        FindControl<QPushButton>(picker, 1)->click();
    });
    const int picked = PickAnimation(nullptr, list);

    ASSERT_TRUE(installerStatus.has_value()) << "the installer ended";
    std::ifstream boxes(log);
    std::stringstream seen;
    seen << boxes.rdbuf();
    // The space after the number keeps a longer one, such as 41061, from counting.
    EXPECT_NE(seen.str().find("4106 "), std::string::npos) << seen.str();
    EXPECT_NE(seen.str().find("4114 "), std::string::npos) << "installed: " << seen.str();
    ASSERT_TRUE(listed) << "the open picker did not list the installed pack";
    EXPECT_TRUE(markedNew);
    EXPECT_EQ(category, 7) << "the picker shows the pack's category, Clocks";
    // Exactly one more: the installed pack is neither missing nor listed twice.
    ASSERT_EQ(list.size(), before + 1);
    ASSERT_GE(picked, 0);
    const ScriptEntry& entry = list[static_cast<size_t>(picked)];
    EXPECT_EQ(entry.folder, (scripts + "/Ticking clock").toStdString());
    EXPECT_EQ(entry.category, "Clocks");
    // The movie went in as clock.swf and is installed as movie.swf; only its bytes have to stay
    // the same.
    QFile installedMovie(QString::fromStdString(entry.folder) + "/movie.swf");
    ASSERT_TRUE(installedMovie.open(QIODevice::ReadOnly));
    QFile madeMovie(movie);
    ASSERT_TRUE(madeMovie.open(QIODevice::ReadOnly));
    EXPECT_EQ(installedMovie.readAll(), madeMovie.readAll());
    FreeResourceDLL();
}

}  // namespace

}  // namespace zorvik
