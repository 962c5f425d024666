// The effect table row by row through everything that reads it: settings.txt (the row's line,
// written and read back), the real main window (its check box on its page sets its switch in the
// running device I/O listener, and is remembered or not at the next start), zorvik-render's
// options and the staged zorvik-render (the option applies the row's switch to the frames).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/text_convert.h"
#include "common/user_folders.h"
#include "frame/y4m.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "tests/filters/render_tool_run.h"
#include "tests/filters/test_support.h"
#include "tools/zorvik_render/render_options.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/device_io_listener.h"
#include "zorvik/pipeline/device/listener_holder.h"
#include "zorvik/pipeline/effects.h"
#include "zorvik/ui/main_controls.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

// The application of the window tests, made before the first test and destroyed after the last
// (no mouse event is sent, so Qt keeps no input device that would outlive it).
class CApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[14] = "effects_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] testing::Environment* const g_application =
    testing::AddGlobalTestEnvironment(new CApplicationEnvironment);

// What each effect is to the user, written out here apart from the table: its switch, its check
// box and page (0: with the debug controls), its settings.txt line and whether the next start
// gets it back, its zorvik-render option, whether it makes the program process frames, and
// whether it needs face tracking.
struct Contract {
    EffectId id;
    FilterSwitches::Relaxed<bool> FilterSwitches::*field;
    int checkBox, page;
    bool SettingsRecord::*setting;
    const char* settingsKey;
    bool kept;
    const char* option;
    bool processing, needsTracking;
};
using F = FilterSwitches;
using R = SettingsRecord;
const Contract kContracts[] = {
    {EffectId::kFaceTracking, &F::faceTracking, 1000, 1032, &R::face_tracking, "face_tracking",
     true, "--face-tracking", true, false},
    {EffectId::kNoiseFilter, &F::noiseFilter, 1008, 1032, &R::noise_filter, "noise_filter", true,
     "--noise", true, false},
    {EffectId::kEdgeDetection, &F::edgeDetection, 1020, 1031, &R::edge_detection, "edge_detection",
     false, "--edge", true, false},
    {EffectId::kSolarize, &F::solarize, 1017, 1031, &R::solarize, "solarize", false, "--solarize",
     true, false},
    {EffectId::kInverse, &F::inverse, 1019, 1031, &R::inverse, "inverse", false, "--inverse", true,
     false},
    {EffectId::kDebugSwitch2, &F::debugSwitch2, 1007, 0, nullptr, "", false, "--debug2", false,
     true},
    {EffectId::kShowFaceLocation, &F::showFaceLocation, 1010, 1032, &R::show_face_location,
     "show_face_location", true, "--show-face", false, true},
    {EffectId::kDebugSwitch1, &F::debugSwitch1, 1006, 0, nullptr, "", false, "--debug1", false,
     false},
    {EffectId::kDebugSwitch3, &F::debugSwitch3, 1038, 0, nullptr, "", false, "--debug3", false,
     false},
};
constexpr int kFaceTrackingBox = 1000;

TEST(EffectTable, EveryRowHasItsContractAndEveryContractItsRow) {
    ASSERT_EQ(Effects().size(), std::size(kContracts));
    for (const Contract& c : kContracts) {
        SCOPED_TRACE(c.option);
        const EffectDescriptor& row = Effect(c.id);
        EXPECT_EQ(row.field, c.field);
        EXPECT_EQ(row.settingsKey, c.settingsKey);
        EXPECT_EQ(FindEffectByCheckBox(c.checkBox), &row);
        EXPECT_EQ(FindEffectByRenderOption(c.option), &row);
    }
}

// A user session of its own: data, configuration and runtime folders, the staged resources.
class EffectsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, (m_home.path() + "/" + name).toUtf8());
        qputenv("ZORVIK_MACHINE_REGISTRY", qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini");
        SettingsRecord probe;
        ReadSettings(probe);  // settles the path
        QDir().mkpath(QFileInfo(QString::fromStdU16String(GetSettingsFilePath())).path());
    }
    static std::string SettingsText() { return ReadFileBytes(WideToUtf8(GetSettingsFilePath())); }

    QTemporaryDir m_home;
};

TEST_F(EffectsTest, EachKeptEffectIsItsOwnLineOfSettingsTxtAndReadsBack) {
    for (const Contract& c : kContracts) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(SettingsFlagOfKey(Effect(c.id).settingsKey), c.setting)
            << "the row's key names its line of settings.txt";
        if (!c.setting)
            continue;
        SettingsRecord record;
        for (bool on : {true, false}) {
            record.*c.setting = on;
            ASSERT_TRUE(WriteSettings(record));
            const std::string line = std::string(c.settingsKey) + " = " + (on ? "1" : "0") + "\n";
            EXPECT_NE(SettingsText().find(line), std::string::npos) << SettingsText();
            SettingsRecord read;
            read.*c.setting = !on;
            ReadSettings(read);
            EXPECT_EQ(read.*c.setting, on);
        }
    }
}

// The main window over a listener that runs (without a driver to reach).
class EffectsWindowTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        LoadResourceDLL();
        StartDeviceIO([](uint32_t, uint32_t) {}, NoFrameEngine());
    }
    void TearDown() override {
        Stop();
        StopDeviceIO();
        FreeResourceDLL();
    }
    // A first start: the settings written afresh, the window shown.
    void Start(bool debugControls) {
        SettingsRecord record;
        record.debug_controls = debugControls;
        ASSERT_TRUE(WriteSettings(record));
        Restart();
        m_window->Dialog().show();
    }
    // A start with the settings the last run saved.
    void Restart() {
        m_window = CreateMainDialog();
        m_ui = std::make_unique<CUserInterface>(
            *m_window, CUserInterface::Environment{[] { return uint64_t{0}; }, [] { return true; },
                                                   [] { return DriverState::Running; }});
        m_ui->Initialise();
    }
    void Stop() {
        if (m_ui)
            m_ui->CleanUp();
        m_ui.reset();
        m_window.reset();
    }
    QCheckBox& Box(int id) { return m_ui->Controls()->CheckBox(id); }
    // Shows the effect's page and makes its check box usable (face tracking on for one that needs
    // it).
    void Reach(const Contract& c) {
        if (c.needsTracking && !Box(kFaceTrackingBox).isChecked()) {
            m_window->Dialog().SendCommand(kCmdBluePage);
            Box(kFaceTrackingBox).click();
        }
        if (c.page)
            m_window->Dialog().SendCommand(c.page);
    }
    static bool SwitchOf(const Contract& c) { return Listener()->Switches().*c.field; }

    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;
};

TEST_F(EffectsWindowTest, EachCheckBoxSwitchesItsEffectAndIsRememberedOrNot) {
    for (const Contract& c : kContracts) {
        SCOPED_TRACE(c.option);
        Start(c.page == 0);
        Reach(c);
        ASSERT_TRUE(Box(c.checkBox).isVisible());
        ASSERT_TRUE(Box(c.checkBox).isEnabled());
        const CEffectSwitches before(Listener()->Switches());
        EXPECT_FALSE(SwitchOf(c));
        const bool processingBefore = IsProcessingActive();

        Box(c.checkBox).click();
        EXPECT_TRUE(Box(c.checkBox).isChecked());
        CEffectSwitches expected = before;
        expected.Set(c.id, true);
        EXPECT_TRUE(CEffectSwitches(Listener()->Switches()) == expected)
            << "the click sets its own switch and no other";
        EXPECT_TRUE(SwitchOf(c));
        EXPECT_EQ(IsProcessingActive(), processingBefore || c.processing);
        if (c.setting) {
            EXPECT_TRUE(m_ui->Settings().*c.setting);
        }
        Stop();

        // The next start gets it back, or has it off (and so its switch).
        SettingsRecord saved;
        ReadSettings(saved);
        if (c.setting) {
            EXPECT_EQ(saved.*c.setting, c.kept);
        }
        Restart();
        EXPECT_EQ(Box(c.checkBox).isChecked(), c.kept);
        EXPECT_EQ(SwitchOf(c), c.kept);
        Stop();
    }
}

TEST_F(EffectsWindowTest, CheckBoxesSitOnTheirPagesAndThoseThatNeedTrackingFollowIt) {
    Start(true);
    for (int page : {kCmdRedPage, kCmdGreenPage, kCmdBluePage}) {
        m_window->Dialog().SendCommand(page);
        for (const Contract& c : kContracts) {
            const bool debug = c.page == 0;
            EXPECT_EQ(Box(c.checkBox).isVisible(), debug || c.page == page)
                << c.option << " on page " << page;
            EXPECT_EQ(Box(c.checkBox).isEnabled(), debug || (c.page == page && !c.needsTracking))
                << c.option << " on page " << page << ", face tracking off";
        }
    }
    Box(kFaceTrackingBox).click();
    for (const Contract& c : kContracts) {
        if (c.page == kCmdBluePage) {
            EXPECT_TRUE(Box(c.checkBox).isEnabled()) << c.option << ", face tracking on";
        }
    }
}

// zorvik-render's command line with the required options and `extra`.
RenderOptions Parse(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--in", "clip.y4m", "--layout", "0", "--out", "out.raw"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ParseRenderOptions(argv, {});
}

TEST(EffectRenderOptions, EachOptionTurnsOnItsOwnSwitchAlone) {
    EXPECT_TRUE(Parse({}).effects == CEffectSwitches());
    for (const Contract& c : kContracts) {
        SCOPED_TRACE(c.option);
        auto switches = MakeRef<FilterSwitches>();
        Parse({c.option}).ApplyTo(*switches);
        EXPECT_TRUE(*switches.*c.field);
        CEffectSwitches expected;
        expected.Set(c.id, true);
        EXPECT_TRUE(CEffectSwitches(*switches) == expected) << "and no other";
        EXPECT_NE(RenderUsage({}).find("[" + std::string(c.option) + "]"), std::string::npos)
            << "the usage names the option";
    }
}

// A still picture under a little camera noise, which the noise filter smooths away.
std::string WriteNoisyClip(const TempDir& dir, uint32_t frames) {
    Y4mInfo info;
    info.width = 160;
    info.height = 120;
    info.rateNumerator = 25;
    info.rateDenominator = 1;
    info.colourSpace = "420jpeg";
    const std::string path = dir.File("noisy.y4m");
    CY4mWriter writer(path, info);
    const FrameFormat format = FormatOf(160, 120, kLayoutPlanar420);
    for (uint32_t f = 0; f < frames; ++f) {
        std::vector<uint8_t> picture = SyntheticFrame(format, 0);
        const std::vector<uint8_t> noise = RandomBytes(picture.size(), f + 1);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(std::clamp(picture[i] + noise[i] % 7 - 3, 16, 235));
        writer.WriteFrame(picture.data());
    }
    writer.Commit();
    return path;
}

TEST(EffectRenderTool, EachOptionAppliesItsEffectToTheFrames) {
    TempDir dir;
    const std::string clip = WriteNoisyClip(dir, 4);
    const std::string plain = ExpectedRender(
        clip, 1, false, 4, [](FilterSwitches&) {}, dir);
    for (const Contract& c : kContracts) {
        SCOPED_TRACE(c.option);
        // An effect that needs tracking is run with face tracking, so that it shows.
        std::vector<std::string> options{c.option};
        if (c.needsTracking)
            options.push_back("--face-tracking");
        for (uint32_t layout : {0u, 1u}) {
            std::vector<std::string> args{
                "--in", clip, "--layout", std::to_string(layout), "--out", dir.File("out.raw")};
            args.insert(args.end(), options.begin(), options.end());
            const ToolRun run = RunRenderTool(dir, args);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            const std::string expected = ExpectedRender(
                clip, layout, false, 4,
                [&](FilterSwitches& s) {
                    s.*c.field = true;
                    if (c.needsTracking)
                        s.faceTracking = true;
                },
                dir);
            EXPECT_TRUE(ReadFileBytes(dir.File("out.raw")) == expected) << "layout " << layout;
            if (layout == 1 && Effect(c.id).step && !c.needsTracking) {
                EXPECT_FALSE(expected == plain) << "the effect changes the frames";
            }
        }
    }
}

}  // namespace

}  // namespace zorvik
