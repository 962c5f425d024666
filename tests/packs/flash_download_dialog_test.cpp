// The Flash Player download dialog with real widgets: template 4130, its progress bar's range and
// positions, cancel, and what arrives after the dialog has ended. Under Xvfb it also leaves a
// screenshot of itself (build/screenshots/flash_download_dialog.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <vector>

#include "installer/flash_download_dialog.h"
#include "installer/installer_messages.h"
#include "resources/dialog_template.h"
#include "resources/resource_dll.h"
#include "tests/common/temp_folder.h"
#include "tests/support/test_application.h"

namespace zorvik {

namespace {

class CRecordedMessages : public IInstallerMessages {
public:
    using IInstallerMessages::Show;
    // Records the id instead of opening a box, so no test blocks on a message. Declaring this
    // overload would hide the base class's others, which the using line keeps callable.
    bool Show(unsigned textId, const QString&, InstallerBox) override {
        ids.push_back(textId);
        return true;
    }
    std::vector<unsigned> ids;
};

// Points the machine registry at the stage folder before loading the resource library, and frees
// the library after each test. The Qt application is made once for the suite.
class FlashDownloadDialog : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication(); }
    void SetUp() override {
        registry =
            temp.Write("registry.ini", "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" +
                                           std::string(std::getenv("ZORVIK_STAGE_DIR")) + "\n");
        setenv("ZORVIK_MACHINE_REGISTRY", registry.c_str(), 1);
        LoadResourceDLL();
    }
    void TearDown() override { FreeResourceDLL(); }
    QString Component() const { return QString::fromStdString((temp.Path() / "ruffle").string()); }

    // Declared first and so destroyed last: the registry file and the component path both lie
    // inside this folder.
    TempFolder temp;
    std::filesystem::path registry;
    CRecordedMessages messages;
};

TEST_F(FlashDownloadDialog, ProgressTakesTheLowEightBitsAndFailureShowsOneMessage) {
    CFlashDownloadDialog dialog(messages, Component());
    QProgressBar* bar = dialog.ProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, FindControl<QProgressBar>(dialog, 5000));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 255);
    ASSERT_NE(FindControl<QPushButton>(dialog, 2), nullptr);

    // Posted before the dialog runs: nothing is lost.
    for (const auto& [posted, position] :
         {std::pair{17u, 17}, {255u, 255}, {300u, 44}, {256u, 0}}) {
        // Only the low byte counts: 300 - 256 = 44, and 256 wraps to 0 instead of stopping at 255.
        // The bar is read after the events have been processed, since a posted value is delivered
        // through them.
        dialog.PostProgress(posted);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), position) << posted;
    }
    dialog.PostProgress(128);
    // The zero timer fires once exec() runs its event loop, so the steps below happen while the
    // dialog is open.
    QTimer::singleShot(0, &dialog, [&] {
        if (QGuiApplication::platformName() == "xcb") {
            // The screen's pixels once the server shows the painted dialog (not all black).
            QImage shot;
            const bool painted = QTest::qWaitFor(
                [&] {
                    const QRect frame = dialog.frameGeometry();
                    shot = dialog.screen()
                               ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                               .toImage();
                    // The null test comes first, so that no pixel is read from an empty grab. The
                    // probe is the middle column, eight rows below the top of the frame.
                    return !shot.isNull() && shot.pixel(shot.width() / 2, 8) != qRgb(0, 0, 0);
                },
                10000);
            // An EXPECT, not an ASSERT: an early return from here would skip PostFailed, and
            // exec() would be left waiting.
            EXPECT_TRUE(painted);
            QDir().mkpath(ZORVIK_SCREENSHOT_DIR);
            shot.save(ZORVIK_SCREENSHOT_DIR "/flash_download_dialog.png");
        }
        dialog.PostFailed();
    });
    // The failure ends the dialog with 0, while Cancel in the next test ends it with the button's
    // id, 2.
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(messages.ids, (std::vector<unsigned>{4116}));
    EXPECT_FALSE(dialog.Installed());
}

TEST_F(FlashDownloadDialog, CancelEndsAtOnceAndALaterDownloadIsNeitherInstalledNorAnnounced) {
    CFlashDownloadDialog dialog(messages, Component());
    QTimer::singleShot(0, &dialog, [&] { FindControl<QPushButton>(dialog, 2)->click(); });
    EXPECT_EQ(dialog.exec(), 2);
    // The tarball is the genuine one, so if nothing gets installed the reason is the ended dialog
    // and not the content. Processing the events afterwards gives both late posts their chance to
    // act.
    dialog.PostDone(ZORVIK_RUFFLE_TARBALL);  // a good download, arriving too late
    dialog.PostFailed();
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.ids.empty());
    EXPECT_FALSE(dialog.Installed());
    EXPECT_FALSE(QDir(Component()).exists());
}

}  // namespace

}  // namespace zorvik
