// The file-input dialog of a script with real widgets (offscreen), opened by the real interpreter
// through basic_anim on a real engine whose callbacks are the main window's: the test thread is
// both the engine thread and the user-interface thread, so the posted messages arrive when it
// processes events. The user types, drops and chooses files (the chooser a non-native
// QFileDialog), sets the switches and counters; the script reads them back through the rows and
// closes the dialog, before and after its window exists, with and without a main window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/settings.h"
#include "common/user_folders.h"
#include "resources/dialog_template.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "tests/mainwin/test_app.h"
#include "tests/script/script_test_support.h"
#include "zorvik/ui/file_input_dialog.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/ui_callbacks.h"
#include "zorvik/ui/up_down.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

class FileInputDialogTest : public scripttest::ScriptHost {
protected:
    void SetUp() override {
        TestApplication();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, (folder.path() + "/" + name).toUtf8());
        qputenv("ZORVIK_MACHINE_REGISTRY", qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini");
        LoadResourceDLL();
        ScriptHost::SetUp();
        SettingsRecord probe;
        ReadSettings(probe);
    }
    void TearDown() override {
        StopWindow();
        ScriptHost::TearDown();
        FreeResourceDLL();
    }
    EngineCallbacks Callbacks() override { return MainWindowEngineCallbacks(); }

    void StartWindow() {
        m_window = CreateMainDialog();
        m_ui = std::make_unique<CUserInterface>(
            *m_window, CUserInterface::Environment{
                           {}, [] { return true; }, [] { return DriverState::Running; }});
        m_ui->Initialise();
    }
    void StopWindow() {
        if (m_ui)
            m_ui->CleanUp();
        m_ui.reset();
        m_window.reset();
    }
    // The script dialogs' windows that are still there (shown or hidden by the user).
    static size_t OpenWindows() {
        size_t count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<CScriptDialogWindow*>(widget);
            count += window && CScriptDialogWindow::Find(&window->Dialog()) == window ? 1 : 0;
        }
        return count;
    }

    // Runs a script line; the value of an expression as str().
    static void Script(const std::string& code) { ASSERT_TRUE(pytest::Run(code)) << code; }
    static std::string Value(const std::string& expression) { return pytest::Eval(expression); }

    // Opens a dialog from the script and waits for its window.
    CFileInputDialog* Open(const std::string& call, const char* name = "h") {
        Script(std::string(name) + " = basic_anim." + call);
        const uint32_t handle = static_cast<uint32_t>(std::stoul(Value(name)));
        const CRefObject* object = engine->FileInputDialogs().at(handle).Get();
        CFileInputDialog* window = nullptr;
        WaitFor([&] {
            window = dynamic_cast<CFileInputDialog*>(CScriptDialogWindow::Find(object));
            return window && window->isVisible();
        });
        return window;
    }
    template <class T = QWidget>
    static T* Control(CFileInputDialog* window, int id) {
        return FindControl<T>(*window, id);
    }
    std::string ReadConfig(const std::string& script) const {
        std::ifstream in((folder.path() + "/XDG_DATA_HOME/zorvik/scripts/").toStdString() + script +
                             "/.file_input.cfg",
                         std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    QString Picture(const QString& name) const {
        const QString path = folder.path() + "/pictures/" + name;
        QDir().mkpath(folder.path() + "/pictures");
        QImage(8, 8, QImage::Format_RGB32).save(path, "PNG");
        return path;
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CUserInterface> m_ui;
};

TEST_F(FileInputDialogTest, PicturesTypedDroppedAndSteppedReadBackByTheScript) {
    StartWindow();
    CFileInputDialog* window = Open("openFileInputDialog('My pictures', 'slides', 1, 1)");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("My pictures"));
    // Without a stored place it opens in the bottom right corner of the work area.
    EXPECT_EQ(window->frameGeometry().bottomRight(),
              window->screen()->availableGeometry().bottomRight());
    struct Tip {
        int control;
        unsigned text;
    };
    for (const Tip& tip : {Tip{1091, 163}, Tip{1084, 164}, Tip{1090, 165}, Tip{1089, 168},
                           Tip{1087, 169}, Tip{1038, 170}}) {
        QWidget* control = Control(window, tip.control);
        ASSERT_NE(control, nullptr) << tip.control;
        EXPECT_TRUE(control->isVisible() && control->isEnabled()) << tip.control;
        EXPECT_EQ(control->toolTip(), LoadString(tip.text)) << tip.control;
        EXPECT_TRUE(window->rect().contains(
            control->geometry().translated(control->parentWidget()->mapTo(window, QPoint()))))
            << tip.control << " lies inside the window";
    }
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)"), "('', 0, 0, 0, 0, 0)");

    // Typed and taken with the button (1087), then with Enter.
    auto* files = Control<QComboBox>(window, 1086);
    ASSERT_NE(files, nullptr);
    const QString first = Picture("first.png"), second = Picture("second.png");
    QTest::keyClicks(files->lineEdit(), first);
    Control<QPushButton>(window, 1087)->click();
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[:2]"), "('" + first.toStdString() + "', 1)");
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[1]"), "0") << "once per choice";
    files->lineEdit()->clear();
    QTest::keyClicks(files->lineEdit(), second);
    QTest::keyClick(files->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(files->itemText(0), second) << "the newest first";
    EXPECT_EQ(files->currentText(), second);
    files->lineEdit()->clear();
    Control<QPushButton>(window, 1087)->click();
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[:2]"),
              "('" + second.toStdString() + "', 1)");
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[1]"), "0") << "an empty path is ignored";

    // Dropped: the first file of the drop.
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &drop, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &drop, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropEvent);
    EXPECT_TRUE(dropEvent.isAccepted());
    EXPECT_EQ(files->itemText(0), first);
    EXPECT_EQ(files->count(), 2) << "the same file again moves to the front";

    // Three steps up and one down; each arrow step counts one whatever its position; the
    // switches.
    for (int id : {1091, 1091, 1091, 1084})
        Control<QPushButton>(window, id)->click();
    auto* arrow = Control<CUpDown>(window, 1089);
    ASSERT_NE(arrow, nullptr);
    for (int i = 0; i < 3; ++i)
        arrow->UpButton().click();
    arrow->DownButton().click();
    EXPECT_EQ(arrow->Position(), 1);
    Control<QCheckBox>(window, 1038)->click();
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)"),
              "('" + first.toStdString() + "', 1, 2, 2, 1, 0)");
    Control<QCheckBox>(window, 1090)->click();
    Control<QCheckBox>(window, 1038)->click();
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[4:]"), "(0, 1)");

    // The script closes it: the window goes and the file keeps the place and the choices.
    const QPoint moved = window->screen()->availableGeometry().topLeft() + QPoint(120, 90);
    window->move(moved);
    QPointer<CFileInputDialog> gone(window);
    Script("basic_anim.closeFileInputDialog(h)");
    ASSERT_TRUE(WaitFor([&] { return !gone; }));
    EXPECT_EQ(OpenWindows(), 0u);
    EXPECT_EQ(ReadConfig("slides"), "xpos: " + std::to_string(moved.x()) +
                                        ";\nypos: " + std::to_string(moved.y()) +
                                        ";\nstretch: 0;\nslideshow: 1;\n" + first.toStdString() +
                                        "\n" + second.toStdString() + "\n");

    // The next dialog for the script opens where it was, with the kept files and switches.
    window = Open("openFileInputDialog('My pictures', 'slides', 1, 1)");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), moved);
    files = Control<QComboBox>(window, 1086);
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(files->currentText(), first);
    EXPECT_FALSE(Control<QCheckBox>(window, 1038)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(window, 1090)->isChecked());
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)"),
              "('" + first.toStdString() + "', 0, 0, 0, 0, 1)");
}

TEST_F(FileInputDialogTest, TheChooserOffersTheLayoutsFilesAndTakesTheChoice) {
    StartWindow();
    const QString picture = Picture("beach.png");
    Picture("CITY.JPG");
    std::ofstream((folder.path() + "/pictures/notes.txt").toStdString()) << "x";
    std::ofstream((folder.path() + "/pictures/movie.swf").toStdString()) << "x";

    struct Case {
        const char* open;
        QString filter;
        QStringList listed;
        bool slideShowControls;
    };
    const QString pictures =
        "Image Files: *.bmp;*.jpg;*.jpeg;*.gif;*.tiff;*.tiff;*.png (*.BMP *.JPG *.JPEG *.GIF "
        "*.TIF *.TIFF *.PNG)";
    for (const Case& c : {
             Case{"openFileInputDialog('Pictures', 'pictures', 0, 1)",
                  pictures,
                  {"CITY.JPG", "beach.png"},
                  true},
             Case{"openFileInputDialog('Movie', 'movie', 0, 0)",
                  "Flash Files: *.swf (*.SWF)",
                  {"movie.swf"},
                  false},
         }) {
        CFileInputDialog* window = Open(c.open);
        ASSERT_NE(window, nullptr) << c.open;
        for (int id : {1091, 1084, 1089, 1090, 1038}) {
            QWidget* control = Control(window, id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->isVisible(), c.slideShowControls) << c.open << " " << id;
            EXPECT_EQ(control->isEnabled(), c.slideShowControls) << c.open << " " << id;
        }
        if (!c.slideShowControls) {
            EXPECT_TRUE(Control(window, 1088)->isVisible());
        }
        const QString choice = folder.path() + "/pictures/" + c.listed.back();
        bool chooserSeen = false;
        QTimer::singleShot(0, window, [&] {
            QFileDialog* chooser = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (chooser = window->Chooser()) != nullptr; }));
            chooserSeen = true;
            EXPECT_EQ(chooser->nameFilters(), QStringList{c.filter});
            EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
            chooser->setDirectory(folder.path() + "/pictures");
            auto* list = chooser->findChild<QListView*>(QStringLiteral("listView"));
            ASSERT_NE(list, nullptr);
            QStringList shown;
            EXPECT_TRUE(WaitFor([&] {
                shown.clear();
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row)
                    shown << list->model()->index(row, 0, root).data().toString();
                shown.sort();
                return shown == c.listed;
            })) << shown.join(",").toStdString();
            // The user types the file's name and presses OK.
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(c.listed.back());
            static_cast<QDialog*>(chooser)->accept();  // its OK button
        });
        Control<QPushButton>(window, 1088)->click();
        EXPECT_TRUE(chooserSeen);
        EXPECT_EQ(window->Chooser(), nullptr);
        EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[:2]"),
                  "('" + choice.toStdString() + "', 1)")
            << c.open;
        EXPECT_EQ(Control<QComboBox>(window, 1086)->currentText(), choice);

        // Opened again, the chooser starts at the current file; cancelled, nothing changes.
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(WaitFor([&] { return window->Chooser() != nullptr; }));
            EXPECT_EQ(window->Chooser()->selectedFiles(), QStringList{choice});
            window->Chooser()->reject();
        });
        Control<QPushButton>(window, 1088)->click();
        EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)[1]"), "0");
        Script("basic_anim.closeFileInputDialog(h)");
    }

    // The script closes its dialog while the user is still in the chooser: both go.
    CFileInputDialog* window = Open("openFileInputDialog('Pictures', 'pictures', 0, 1)");
    ASSERT_NE(window, nullptr);
    QPointer<CFileInputDialog> gone(window);
    QTimer::singleShot(0, window, [&] {
        ASSERT_TRUE(WaitFor([&] { return window->Chooser() != nullptr; }));
        Script("basic_anim.closeFileInputDialog(h)");
    });
    Control<QPushButton>(window, 1088)->click();
    EXPECT_TRUE(WaitFor([&] { return !gone; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FileInputDialogTest, ClosedByTheUserTheDialogKeepsItsStateForTheScript) {
    StartWindow();
    CFileInputDialog* window = Open("openFileInputDialog('Pictures', 'slides', 0, 1)");
    ASSERT_NE(window, nullptr);
    Control<QPushButton>(window, 1091)->click();

    // Escape (and the cancel button) only hide it; the close box ends it.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(OpenWindows(), 1u);
    window->show();
    Control<QPushButton>(window, kIdCancel)->click();
    EXPECT_FALSE(window->isVisible());
    QPointer<CFileInputDialog> gone(window);
    window->show();
    const QPoint last = window->pos();
    window->close();
    Settle();
    EXPECT_FALSE(gone);
    EXPECT_EQ(OpenWindows(), 0u);
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)"), "('', 0, 0, 1, 0, 0)");
    Script("basic_anim.closeFileInputDialog(h)");
    Settle();
    EXPECT_EQ(ReadConfig("slides"), "xpos: " + std::to_string(last.x()) +
                                        ";\nypos: " + std::to_string(last.y()) +
                                        ";\nstretch: 0;\nslideshow: 0;\n");
}

TEST_F(FileInputDialogTest, ClosedBeforeItsWindowExistsOrWithoutAMainWindow) {
    // Opened and closed in one go, before the user interface had its turn: no window is made and
    // the object is freed.
    StartWindow();
    Script("h = basic_anim.openFileInputDialog('Pictures', 'early', 1, 1)");
    CRefPtr<CRefObject> object = engine->FileInputDialogs().at(0);
    Script("basic_anim.closeFileInputDialog(h)");
    EXPECT_TRUE(WaitFor([&] { return object->UseCount() == 1; })) << "the window went at once";
    EXPECT_EQ(OpenWindows(), 0u);
    EXPECT_EQ(ReadConfig("early"), "xpos: 0;\nypos: 0;\nstretch: 0;\nslideshow: 0;\n");
    object = nullptr;

    // Opened while the main window is hidden, then shown: the dialog belongs to it either way.
    ASSERT_FALSE(m_window->Dialog().isVisible());
    CFileInputDialog* hidden = Open("openFileInputDialog('Pictures', 'early', 1, 1)", "a");
    ASSERT_NE(hidden, nullptr);
    m_ui->ShowMain();
    CFileInputDialog* shown = Open("openFileInputDialog('Movie', 'later', 1, 0)", "b");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowHandle()->transientParent(), m_window->Dialog().windowHandle());
    EXPECT_EQ(OpenWindows(), 2u);
    StopWindow();
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(a)"), "('', 0, 0, 0, 0, 0)")
        << "the windows went with the main window; the dialogs stay the script's";
    Script("basic_anim.closeFileInputDialog(a)");
    Script("basic_anim.closeFileInputDialog(b)");

    // Without a main window nothing is shown; the dialog still reads and closes. Its file is a
    // damaged one: what reads is taken, the rest left, and it is written sound.
    const std::string late = (folder.path() + "/XDG_DATA_HOME/zorvik/scripts/late").toStdString();
    std::filesystem::create_directories(late);
    std::ofstream(late + "/.file_input.cfg", std::ios::binary)
        << "xpos: 99999;\nypos: -5\nstretch: x;\n\xff\xfe\n/one.png\n/two.png";
    Script("h = basic_anim.openFileInputDialog('Pictures', 'late', 1, 1)");
    EXPECT_EQ(Value("basic_anim.readFileInputDialog(h)"), "('/one.png', 0, 0, 0, 0, 0)")
        << "from the fifth line on the recent files; a key without a number reads as none";
    Script("basic_anim.closeFileInputDialog(h)");
    EXPECT_EQ(ReadConfig("late"),
              "xpos: 99999;\nypos: -5;\nstretch: 0;\nslideshow: 0;\n/one.png\n/two.png\n");

    // With a main window again, the stored place far outside is brought inside the work area.
    StartWindow();
    CFileInputDialog* window = Open("openFileInputDialog('Pictures', 'late', 1, 1)");
    ASSERT_NE(window, nullptr);
    const QRect work = window->screen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().right(), work.right());
    EXPECT_EQ(window->frameGeometry().top(), work.top());
    EXPECT_EQ(Control<QComboBox>(window, 1086)->count(), 2);
}

}  // namespace

}  // namespace zorvik
