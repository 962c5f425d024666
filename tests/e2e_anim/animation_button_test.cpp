// An animation button of the main window, pressed and pressed again: the animation's pixels
// appear in the frames a video application receives from velmorad, then the frames are clean
// again. Everything is real: the main window, the engine with the Python world and the animation's
// script, the device I/O, velmorad with its synthetic camera, and velmora-view saving the frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device_test_support.h"
#include "resources/dialog_template.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "tests/support/test_application.h"
#include "zorvik/engine/engine.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/script_start.h"
#include "zorvik/script/python_world.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/script_dialog_window.h"
#include "zorvik/ui/ui_callbacks.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

void WritePicture(const fs::path& path, int w, int h, QRgb color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// An animation that covers the middle of the picture with a magenta square.
void WriteSquareAnimation(const fs::path& folder) {
    WriteFile(folder / "script.cfg",
              "script: name = square.py;\ncategory: name = Effects;\n"
              "button_idle: name = button.png;\nbutton_highlighted: name = button.png;\n"
              "button_pressed: name = button.png;\n");
    WritePicture(folder / "button.png", 74, 60, qRgba(200, 0, 200, 255));
    WritePicture(folder / "magenta.png", 40, 40, qRgba(255, 0, 255, 255));
    WriteFile(folder / "square.py", R"(import os
import basic_anim

PICTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "magenta.png")


class Animation:
    def __init__(self):
        basic_anim.loadImage(PICTURE, self)

    def draw(self):
        # 40 x 40 scaled to 120 x 80 script units at (100, 80): the middle of the picture.
        matrix = basic_anim.calcMatrix(None, 100, 80, 0, 40, 40, 3, 2, 0, 0, 0, 0, 0, 0, 0)
        basic_anim.drawImgAnimItem(PICTURE, 100, 0, 0, 0, matrix, self)
        return True

    def stop(self):
        basic_anim.unloadImage(PICTURE, self)
)");
}

// The program's world, on the staged modules folder (the program looks beside itself).
std::unique_ptr<IScriptWorld> StagedPythonWorld(CMovique& engine) {
    return std::make_unique<CPythonWorld>(
        &engine, (fs::path(std::getenv("ZORVIK_STAGE_DIR")) / "modules").string());
}

bool IsMagenta(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200;
}

// The newest frame velmora-view saved completely (the one before the newest file, which may
// still be being written).
QImage NewestFrame(const QString& folder) {
    QStringList files = QDir(folder).entryList({"frame-*.png"}, QDir::Files, QDir::Name);
    if (files.size() < 2) {
        return QImage();
    }
    return QImage(QDir(folder).filePath(files[files.size() - 2]));
}

// The whole program on velmorad's 320 x 240 synthetic camera, with velmora-view saving every third
// frame it receives into `frames`: the main window with its user interface, the engine with the
// program's Python world, and the device I/O. The window is shown at once; with `runAnimation`
// ZORVIK_RUN_ANIMATION names that animation at the start instead, and the program shows its window
// itself. Torn down in the program's own order, also when a test stops early.
class RunningProgram {
public:
    explicit RunningProgram(const QString& frames, const char* runAnimation = nullptr)
        : m_daemon("320x240"),
          m_viewer({(fs::path(std::getenv("ZORVIK_STAGE_DIR")) / "velmora-view").string(),
                    "--socket", m_runtime.SocketPath(), "--png", frames.toStdString(),
                    "--png-every", "3"}) {
        LoadResourceDLL();
        m_window = CreateMainDialog();
        InitEngine(MainWindowEngineCallbacks(), &StagedPythonWorld);
        StartDeviceIO(&OnCameraEvent, EngineForPipeline());
        m_ui = std::make_unique<CUserInterface>(*m_window);
        if (runAnimation) {
            qputenv("ZORVIK_RUN_ANIMATION", runAnimation);
            m_ui->Initialise();
            qunsetenv("ZORVIK_RUN_ANIMATION");
        } else {
            m_ui->Initialise();
            m_ui->ShowMain();
        }
    }
    ~RunningProgram() {
        m_ui->CleanUp();
        m_ui.reset();
        WaitForScriptThreads(std::chrono::minutes(1));
        StopDeviceIO();
        StopEngine();
        m_window.reset();
        FreeResourceDLL();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    CMainWindow& Window() { return *m_window; }
    CUserInterface& Ui() { return *m_ui; }

private:
    PrivateRuntimeDir m_runtime;
    StagedDaemon m_daemon;
    ChildProcess m_viewer;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;
};

// Waits (generously) for the shown script window with `title`; null when none shows.
CScriptDialogWindow* ShownScriptWindow(const QString& title) {
    CScriptDialogWindow* shown = nullptr;
    Eventually([&] {
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<CScriptDialogWindow*>(widget);
            if (found && found->isVisible() && found->windowTitle() == title)
                shown = found;
        }
        return shown != nullptr;
    });
    return shown;
}

class AnimationButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_home.isValid());
        const fs::path home = m_home.path().toStdString();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home / "data").string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));
        fs::create_directories(home / "data" / "zorvik" / "scripts");
        // The application folder: the staged one, with one animation of the test's own.
        const fs::path stage = std::getenv("ZORVIK_STAGE_DIR");
        const fs::path app = home / "app";
        fs::create_directories(app);
        for (const auto& entry : fs::directory_iterator(stage)) {
            const std::string name = entry.path().filename().string();
            if (name != "scripts" && name != "registry.ini") {
                fs::create_symlink(entry.path(), app / name);
            }
        }
        fs::create_directories(app / "scripts");
        m_scripts = app / "scripts";
        WriteFile(home / "registry.ini",
                  "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + app.string() + "\n");
        qputenv("ZORVIK_MACHINE_REGISTRY",
                QByteArray::fromStdString((home / "registry.ini").string()));
        // No tips dialog when the window shows.
        WriteFile(home / "data" / "zorvik" / "settings.txt", "tips_show = 0\n");
        m_frames = QString::fromStdString((home / "frames").string());
    }

    // Waits (generously) until the newest received frame satisfies `test`.
    bool FrameEventually(const std::function<bool(const QImage&)>& test) {
        return Eventually([&] {
            QCoreApplication::processEvents();
            const QImage frame = NewestFrame(m_frames);
            return !frame.isNull() && test(frame);
        });
    }

    // The bundled animation `name` among the application's animations.
    void CopyBundled(const std::string& name) const {
        const fs::path stage = std::getenv("ZORVIK_STAGE_DIR");
        fs::copy(stage / "scripts" / name, m_scripts / name);
    }
    // What the script in the folder `script` kept in its settings file `file`.
    std::string KeptSettings(const std::string& script, const std::string& file) const {
        std::ifstream kept(fs::path(m_home.path().toStdString()) / "data" / "zorvik" / "scripts" /
                           script / file);
        return std::string(std::istreambuf_iterator<char>(kept), {});
    }

    QTemporaryDir m_home;
    QString m_frames;
    fs::path m_scripts;  // the application's scripts folder
};

TEST_F(AnimationButtonTest, PressStartsTheAnimationOnTheVideoAndPressAgainStopsIt) {
    WriteSquareAnimation(m_scripts / "square");
    RunningProgram program(m_frames);
    ASSERT_EQ(program.Ui().Slots().SlotCount(), 1);

    const auto middle = [](const QImage& f) { return f.pixel(f.width() / 2, f.height() / 2); };
    ASSERT_TRUE(FrameEventually([&](const QImage& f) { return !IsMagenta(middle(f)); }))
        << "camera frames arrive";

    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    EXPECT_TRUE(program.Ui().Slots().Slots().Slot(0).active);
    EXPECT_TRUE(FrameEventually([&](const QImage& f) {
        // The square covers the middle; the corners stay the camera's.
        return IsMagenta(middle(f)) &&
               IsMagenta(f.pixel(f.width() * 4 / 10, f.height() * 4 / 10)) &&
               !IsMagenta(f.pixel(5, 5));
    })) << "the animation appears on the video";

    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    EXPECT_FALSE(program.Ui().Slots().Slots().Slot(0).active);
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return !IsMagenta(middle(f)); }))
        << "the video is clean again";
}

// ZORVIK_RUN_ANIMATION (what the headless run command sets): once the event loop runs the
// window is shown and the named animation starts in its slot, as picking it does.
TEST_F(AnimationButtonTest, TheAnimationNamedInTheEnvironmentStartsWhenTheProgramRuns) {
    WriteSquareAnimation(m_scripts / "other");
    WriteSquareAnimation(m_scripts / "square");
    RunningProgram program(m_frames, "square");

    const auto activeSlot = [&] {
        for (int slot = 0; slot < program.Ui().Slots().SlotCount(); ++slot) {
            if (program.Ui().Slots().Slots().Slot(slot).active) {
                return slot;
            }
        }
        return -1;
    };
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return activeSlot() >= 0;
    })) << "a slot runs the animation";
    EXPECT_TRUE(program.Window().Dialog().isVisible());
    EXPECT_EQ(program.Ui().Slots().SlotCount(), 2);
    EXPECT_EQ(fs::path(program.Ui().Slots().Slots().Slot(activeSlot()).entry.folder).filename(),
              "square");
    const auto middle = [](const QImage& f) { return f.pixel(f.width() / 2, f.height() / 2); };
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return IsMagenta(middle(f)); }))
        << "the animation appears on the video";
}

// The bundled Flash animation flash_traffic_light in the whole program: the main window serves the
// engine's UI tasks, the movie plays in Ruffle, the script changes the lamp through the movie's
// function, and the lamps reach the video application.
TEST_F(AnimationButtonTest, AFlashAnimationPlaysItsMovieOnTheVideoAndChangesItsLamp) {
    CopyBundled("flash_traffic_light");
    RunningProgram program(m_frames);
    ASSERT_EQ(program.Ui().Slots().SlotCount(), 1);

    // The lamps' middles in a 320 x 240 frame: red at (292, 28), green at (292, 98).
    const auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    const auto green = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 120; };
    ASSERT_TRUE(FrameEventually([&](const QImage& f) { return !red(f.pixel(292, 28)); }))
        << "camera frames arrive";

    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    EXPECT_TRUE(program.Ui().Slots().Slots().Slot(0).active);
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return red(f.pixel(292, 28)); }))
        << "the movie's red lamp appears on the video";
    EXPECT_TRUE(FrameEventually([&](const QImage& f) {
        return green(f.pixel(292, 98)) && !red(f.pixel(292, 28));
    })) << "the script lights the green lamp through the movie";

    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    EXPECT_FALSE(program.Ui().Slots().Slots().Slot(0).active);
    EXPECT_TRUE(FrameEventually([&](const QImage& f) {
        return !red(f.pixel(292, 28)) && !green(f.pixel(292, 98));
    })) << "the video is clean again";
}

// The bundled photo slide show in the whole program: its button opens the file-input window on
// the user-interface thread, the picture the user types there reaches the video through the
// engine thread, the stretch switch spreads it over the whole picture, and the button again ends
// the animation, whose stop closes the window and keeps the choice in the script's settings.
TEST_F(AnimationButtonTest, ThePhotoSlideShowShowsThePictureChosenInItsWindow) {
    CopyBundled("photo_slideshow");
    const fs::path photo = fs::path(m_home.path().toStdString()) / "photos" / "red.png";
    fs::create_directories(photo.parent_path());
    WritePicture(photo, 160, 120, qRgba(230, 20, 20, 255));
    RunningProgram program(m_frames);
    ASSERT_EQ(program.Ui().Slots().SlotCount(), 1);

    const auto red = [](QRgb c) { return qRed(c) > 190 && qGreen(c) < 70 && qBlue(c) < 70; };
    const auto middle = [](const QImage& f) { return f.pixel(f.width() / 2, f.height() / 2); };
    ASSERT_TRUE(FrameEventually([&](const QImage& f) { return !red(middle(f)); }))
        << "camera frames arrive";

    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    CScriptDialogWindow* files = ShownScriptWindow("Photo slide show");
    ASSERT_NE(files, nullptr) << "the animation opens its window";
    auto* path = FindControl<QComboBox>(*files, kIdFilePath);
    ASSERT_NE(path, nullptr);
    path->setEditText(QString::fromStdString(photo.string()));
    FindControl<QPushButton>(*files, kIdFileUseTyped)->click();
    EXPECT_TRUE(FrameEventually([&](const QImage& f) {
        return red(middle(f)) && !red(f.pixel(5, 5));
    })) << "the chosen picture appears in the middle of the video";
    FindControl<QCheckBox>(*files, kIdFileStretch)->click();
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return red(f.pixel(5, 5)); }))
        << "stretched over the whole picture";

    QPointer<CScriptDialogWindow> gone(files);
    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return !red(middle(f)); }))
        << "the video is clean again";
    EXPECT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return !gone;
    })) << "the animation's stop closed its window";
    const std::string settings = KeptSettings("photo_slideshow", ".file_input.cfg");
    EXPECT_NE(settings.find("stretch: 1;\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find(photo.string() + "\n"), std::string::npos) << settings;
}

// The bundled typed banner in the whole program: its button opens the text-input window on the
// user-interface thread, the line the user types there reaches the video through the engine
// thread in the banner's colour, and the button again ends the animation, whose stop closes the
// window and keeps the text in the script's settings.
TEST_F(AnimationButtonTest, TheTypedBannerShowsTheLineTypedInItsWindow) {
    CopyBundled("typed_banner");
    RunningProgram program(m_frames);
    ASSERT_EQ(program.Ui().Slots().SlotCount(), 1);

    // The banner's own yellow, in the lower part of the picture.
    const auto yellowInBand = [](const QImage& f) {
        int n = 0;
        for (int y = f.height() * 3 / 4; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const QRgb c = f.pixel(x, y);
                n += qRed(c) > 200 && qGreen(c) > 180 && qBlue(c) < 150 ? 1 : 0;
            }
        return n;
    };
    ASSERT_TRUE(FrameEventually([](const QImage& f) { return f.width() > 0; }))
        << "camera frames arrive";

    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    CScriptDialogWindow* text = ShownScriptWindow("Your banner");
    ASSERT_NE(text, nullptr) << "the animation opens its window";
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return yellowInBand(f) == 0; }))
        << "before any text only the grey hint shows";
    auto* line = FindControl<QLineEdit>(*text, kIdTextInputLine);
    ASSERT_NE(line, nullptr);
    line->setText("WELCOME BACK");
    FindControl<QPushButton>(*text, kIdTextInputTake)->click();
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return yellowInBand(f) > 80; }))
        << "the typed line appears on the video";

    QPointer<CScriptDialogWindow> gone(text);
    program.Window().Dialog().SendCommand(kCmdAnimButton0);
    EXPECT_TRUE(FrameEventually([&](const QImage& f) { return yellowInBand(f) == 0; }))
        << "the video is clean again";
    EXPECT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return !gone;
    })) << "the animation's stop closed its window";
    const std::string settings = KeptSettings("typed_banner", ".text_input.cfg");
    EXPECT_NE(settings.find("text_text: WELCOME BACK"), std::string::npos) << settings;
}

}  // namespace

}  // namespace zorvik
