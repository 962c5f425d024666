// The staged swf2zorvik as a process of its own: its wizard window on a real display, the
// message it shows without Python's animation_pack, its silent end without the resource
// library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <string>

#include "tests/app/child_process.h"
#include "tests/packer/x_windows.h"

namespace zorvik {

namespace {

using namespace std::chrono_literals;

constexpr const char* kCaption = "Zorvik Animation Pack Creator";

std::string StageDir() {
    return qEnvironmentVariable("ZORVIK_STAGE_DIR").toStdString();
}

// An application folder of the test's own: the staged one, every entry linked except those
// named, with a registry that names the folder.
class CAppFolder {
public:
    explicit CAppFolder(const QStringList& leftOut) {
        const QDir stage(QString::fromStdString(StageDir()));
        for (const QString& name : stage.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name != "registry.ini" && !leftOut.contains(name))
                QFile::link(stage.filePath(name), m_folder.filePath(name));
        }
        QFile registry(Registry());
        if (registry.open(QIODevice::WriteOnly))
            registry.write("[SOFTWARE\\Quenlo\\Zorvik]\nappdir=" + m_folder.path().toUtf8() + "\n");
    }
    std::string Path(const char* name) const { return m_folder.filePath(name).toStdString(); }
    QString Registry() const { return m_folder.filePath("registry.ini"); }

private:
    QTemporaryDir m_folder;
};

Environment OnTheDisplay(const QTemporaryDir& home, const std::string& registry) {
    return TestEnvironment({{"QT_QPA_PLATFORM", "xcb"},
                            {"XDG_CONFIG_HOME", home.filePath("config").toStdString()},
                            {"XDG_DATA_HOME", home.filePath("data").toStdString()},
                            {"ZORVIK_MACHINE_REGISTRY", registry}});
}

TEST(PackCreatorProgram, ShowsItsWizardOnTheDisplay) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    CChildProcess creator(StageDir() + "/swf2zorvik",
                          OnTheDisplay(home, StageDir() + "/registry.ini"));
    // The wizard with its watermark and pages, not a message box of the same caption.
    const std::optional<WindowSize> window = WaitForWindow(
        kCaption, creator.Pid(), 60s,
        [](const WindowSize& size) { return size.width >= 500 && size.height >= 300; });
    ASSERT_TRUE(window) << "no wizard-sized window";
    EXPECT_TRUE(creator.Running());
}

TEST(PackCreatorProgram, WithoutAnimationPackItSaysThatItCannotStart) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    // A copy of the program (not a link: it looks for its modules beside its own file) in a
    // folder without modules/.
    CAppFolder app({"swf2zorvik", "modules"});
    ASSERT_TRUE(QFile::copy(QString::fromStdString(StageDir() + "/swf2zorvik"),
                            QString::fromStdString(app.Path("swf2zorvik"))));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    CChildProcess creator(app.Path("swf2zorvik"), OnTheDisplay(home, app.Registry().toStdString()));
    const std::optional<WindowSize> window = WaitForWindow(
        kCaption, creator.Pid(), 60s, [](const WindowSize& size) { return size.height < 300; });
    ASSERT_TRUE(window) << "a message box, no wizard";
    EXPECT_TRUE(creator.Running()) << "until the user has read it";
}

TEST(PackCreatorProgram, EndsSilentlyWithoutTheResourceLibrary) {
    CAppFolder app({"resources.rcc"});
    CChildProcess creator(
        app.Path("swf2zorvik"),
        TestEnvironment({{"QT_QPA_PLATFORM", "offscreen"},
                         {"ZORVIK_MACHINE_REGISTRY", app.Registry().toStdString()}}));
    const std::optional<int> status = creator.WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "the program keeps running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace

}  // namespace zorvik
