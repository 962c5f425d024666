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

std::string Name(const EffectDescriptor& effect) {
    return std::string(effect.renderOption);
}

bool* Setting(SettingsRecord& record, const EffectDescriptor& effect) {
    bool SettingsRecord::*flag = SettingsFlagOfKey(effect.settingsKey);
    return flag ? &(record.*flag) : nullptr;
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
    for (const EffectDescriptor& effect : Effects()) {
        SCOPED_TRACE(Name(effect));
        if (effect.settingsKey.empty())
            continue;
        SettingsRecord record;
        bool* setting = Setting(record, effect);
        ASSERT_NE(setting, nullptr)
            << "no flag line of settings.txt has the key " << effect.settingsKey;
        for (bool on : {true, false}) {
            *setting = on;
            ASSERT_TRUE(WriteSettings(record));
            const std::string line =
                std::string(effect.settingsKey) + " = " + (on ? "1" : "0") + "\n";
            EXPECT_NE(SettingsText().find(line), std::string::npos) << SettingsText();
            SettingsRecord read;
            *Setting(read, effect) = !on;
            ReadSettings(read);
            EXPECT_EQ(*Setting(read, effect), on);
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
    void Start(bool debugControls) {
        SettingsRecord record;
        record.debug_controls = debugControls;
        ASSERT_TRUE(WriteSettings(record));
        m_window = CreateMainDialog();
        m_ui = std::make_unique<CUserInterface>(
            *m_window, CUserInterface::Environment{[] { return uint64_t{0}; }, [] { return true; },
                                                   [] { return DriverState::Running; }});
        m_ui->Initialise();
        m_window->Dialog().show();
    }
    void Stop() {
        if (m_ui)
            m_ui->CleanUp();
        m_ui.reset();
        m_window.reset();
    }
    QCheckBox& Box(const EffectDescriptor& effect) {
        return m_ui->Controls()->CheckBox(effect.checkBoxId);
    }
    // Shows the row's page and makes its check box usable (face tracking on for a row that needs
    // it).
    void Reach(const EffectDescriptor& effect) {
        if (effect.needsTracking && !Box(Effect(EffectId::kFaceTracking)).isChecked()) {
            m_window->Dialog().SendCommand(kCmdBluePage);
            Box(Effect(EffectId::kFaceTracking)).click();
        }
        if (effect.page != kDebugControlsPage)
            m_window->Dialog().SendCommand(effect.page);
    }
    static bool SwitchOf(const EffectDescriptor& effect) {
        return Listener()->Switches().*effect.field;
    }

    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;
};

TEST_F(EffectsWindowTest, EachCheckBoxSwitchesItsEffectAndIsRememberedAsItsRowSays) {
    for (const EffectDescriptor& effect : Effects()) {
        SCOPED_TRACE(Name(effect));
        const bool debug = effect.page == kDebugControlsPage;
        Start(debug);
        Reach(effect);
        ASSERT_TRUE(Box(effect).isVisible());
        ASSERT_TRUE(Box(effect).isEnabled());
        const CEffectSwitches before(Listener()->Switches());
        EXPECT_FALSE(SwitchOf(effect));
        EXPECT_EQ(IsProcessingActive(), before.AnyDecidesProcessing());

        Box(effect).click();
        EXPECT_TRUE(Box(effect).isChecked());
        CEffectSwitches expected = before;
        expected.Set(effect.id, true);
        EXPECT_TRUE(CEffectSwitches(Listener()->Switches()) == expected)
            << "the click sets its own switch and no other";
        EXPECT_EQ(IsProcessingActive(), before.AnyDecidesProcessing() || effect.decidesProcessing);
        if (bool* setting = Setting(m_ui->Settings(), effect)) {
            EXPECT_TRUE(*setting);
        }
        Stop();

        // The next start: kept on when the row says so, else off (and so is its switch).
        SettingsRecord saved;
        ReadSettings(saved);
        const bool kept = !effect.settingsKey.empty() && effect.remembered;
        if (bool* setting = Setting(saved, effect)) {
            EXPECT_EQ(*setting, kept);
        }
        m_window = CreateMainDialog();
        m_ui = std::make_unique<CUserInterface>(
            *m_window, CUserInterface::Environment{[] { return uint64_t{0}; }, [] { return true; },
                                                   [] { return DriverState::Running; }});
        m_ui->Initialise();
        EXPECT_EQ(Box(effect).isChecked(), kept);
        EXPECT_EQ(SwitchOf(effect), kept);

        // Off again, for the next row.
        Stop();
        for (const EffectDescriptor& other : Effects())
            other.setSwitch(false);
    }
}

TEST_F(EffectsWindowTest, CheckBoxesSitOnTheirPagesAndThoseThatNeedTrackingFollowIt) {
    Start(true);
    for (int page : {kCmdRedPage, kCmdGreenPage, kCmdBluePage}) {
        m_window->Dialog().SendCommand(page);
        for (const EffectDescriptor& effect : Effects()) {
            const bool debug = effect.page == kDebugControlsPage;
            EXPECT_EQ(Box(effect).isVisible(), debug || effect.page == page)
                << Name(effect) << " on page " << page;
            EXPECT_EQ(Box(effect).isEnabled(),
                      debug || (effect.page == page && !effect.needsTracking))
                << Name(effect) << " on page " << page << ", face tracking off";
        }
    }
    Box(Effect(EffectId::kFaceTracking)).click();
    for (const EffectDescriptor& effect : Effects()) {
        if (effect.page == kCmdBluePage) {
            EXPECT_TRUE(Box(effect).isEnabled()) << Name(effect) << ", face tracking on";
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
    for (const EffectDescriptor& effect : Effects()) {
        SCOPED_TRACE(Name(effect));
        const RenderOptions options = Parse({std::string(effect.renderOption)});
        auto switches = MakeRef<FilterSwitches>();
        options.ApplyTo(*switches);
        CEffectSwitches expected;
        expected.Set(effect.id, true);
        EXPECT_TRUE(CEffectSwitches(*switches) == expected);
        EXPECT_NE(RenderUsage({}).find("[" + std::string(effect.renderOption) + "]"),
                  std::string::npos)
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
    for (const EffectDescriptor& effect : Effects()) {
        SCOPED_TRACE(Name(effect));
        // A row whose step needs tracking is run with face tracking, so that its step runs.
        std::vector<std::string> options{std::string(effect.renderOption)};
        if (effect.needsTracking)
            options.push_back(std::string(Effect(EffectId::kFaceTracking).renderOption));
        for (uint32_t layout : {0u, 1u}) {
            std::vector<std::string> args{
                "--in", clip, "--layout", std::to_string(layout), "--out", dir.File("out.raw")};
            args.insert(args.end(), options.begin(), options.end());
            const ToolRun run = RunRenderTool(dir, args);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            const std::string expected = ExpectedRender(
                clip, layout, false, 4,
                [&](FilterSwitches& s) {
                    s.*effect.field = true;
                    if (effect.needsTracking)
                        s.faceTracking = true;
                },
                dir);
            EXPECT_TRUE(ReadFileBytes(dir.File("out.raw")) == expected) << "layout " << layout;
            if (layout == 1 && effect.step && !effect.needsTracking) {
                EXPECT_FALSE(expected == plain) << "the step changes the frames";
            }
        }
    }
}

}  // namespace

}  // namespace zorvik
