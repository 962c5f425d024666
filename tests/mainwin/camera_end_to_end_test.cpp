// The program on the camera from end to end: the staged velmorad with a still camera and a
// recorder as the video application, the real device I/O and the real main window in this
// process. The recorder's start pops the window up; a click on the inverse check box turns the
// recorded picture into its negative.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <numeric>

#include "common/user_folders.h"
#include "frame/y4m.h"
#include "resources/resource_dll.h"
#include "tests/app/child_process.h"
#include "tests/mainwin/test_app.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/ui_callbacks.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

// The waits of a whole run against the daemon, for loaded machines.
constexpr int kRunWaitMs = 120000;

double MeanLuma(const std::vector<uint8_t>& picture, const Y4mInfo& info) {
    const size_t lumaBytes = size_t{info.width} * info.height;
    return std::accumulate(picture.begin(), picture.begin() + lumaBytes, 0.0) / lumaBytes;
}

TEST(CameraEndToEnd, TickingInverseInTheWindowInvertsWhatTheVideoApplicationReceives) {
    TestApplication();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString runtime = root.filePath("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    const std::string stage = qgetenv("ZORVIK_STAGE_DIR").toStdString();
    const Environment session{{"XDG_RUNTIME_DIR", runtime.toStdString()},
                              {"XDG_DATA_HOME", root.filePath("data").toStdString()},
                              {"XDG_CONFIG_HOME", root.filePath("config").toStdString()},
                              {"ZORVIK_MACHINE_REGISTRY", stage + "/registry.ini"}};
    for (const auto& [name, value] : session)
        qputenv(name.c_str(), QByteArray::fromStdString(value));

    // A dark still camera; the recorder takes 300 frames (ten seconds) and the daemon then ends.
    QImage camera(320, 240, QImage::Format_RGB32);
    camera.fill(QColor(30, 40, 50));
    const QString picture = root.filePath("camera.png");
    ASSERT_TRUE(camera.save(picture));
    const std::string recording = root.filePath("recorded.y4m").toStdString();
    CChildProcess daemon(stage + "/velmorad", TestEnvironment(session),
                         {"--source", "image:" + picture.toStdString(), "--size", "320x240",
                          "--fps", "30", "--record", "y4m:" + recording, "--frames", "300"});
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime + "/velmorad"); }, kRunWaitMs));

    // The program's side, as start-up brings it up.
    LoadResourceDLL();
    CreateUserFolders();
    auto window = CreateMainDialog();
    StartDeviceIO(&OnCameraEvent, NoFrameEngine());
    auto ui = std::make_unique<CUserInterface>(
        *window, CUserInterface::Environment{{}, [] { return true; }});
    ui->Initialise();

    // The recorder takes frames: the automatic pop-up shows the window.
    EXPECT_TRUE(WaitFor([&] { return window->Dialog().isVisible(); }, kRunWaitMs));
    window->Dialog().SendCommand(1031);
    QCheckBox& inverse = ui->Controls()->CheckBox(1019);
    ASSERT_TRUE(inverse.isVisible());
    // A click on its box (the left end of the control).
    QTest::mouseClick(&inverse, Qt::LeftButton, {}, QPoint(8, inverse.height() / 2));
    EXPECT_TRUE(inverse.isChecked());
    EXPECT_TRUE(ui->Settings().inverse);

    EXPECT_TRUE(WaitFor([&] { return !daemon.Running(); }, kRunWaitMs)) << "the recording ends";
    StopDeviceIO();
    ui->CleanUp();
    ui.reset();
    window.reset();
    FreeResourceDLL();

    CY4mReader reader(recording);
    const Y4mInfo info = reader.Info();
    ASSERT_EQ(info.width, 320u);
    std::vector<uint8_t> frame(info.FrameBytes());
    std::vector<double> luma;
    while (reader.ReadFrame(frame.data()))
        luma.push_back(MeanLuma(frame, info));
    ASSERT_EQ(luma.size(), 300u);
    // Before the click the camera's picture passes unchanged, afterwards it is inverted.
    EXPECT_LT(luma.front(), 80) << "the camera is dark";
    EXPECT_GT(luma.back(), 170) << "the last frames are its negative";
    const auto firstInverted =
        std::find_if(luma.begin(), luma.end(), [](double y) { return y > 170; });
    ASSERT_NE(firstInverted, luma.end());
    EXPECT_TRUE(std::all_of(firstInverted, luma.end(), [](double y) { return y > 170; }))
        << "once ticked, every frame is inverted";
}

}  // namespace

}  // namespace zorvik
