// What the pack creator's tests share: the application, the real wizard driven through its
// buttons, and the answers to the message boxes and file dialogs it opens.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "packer/button_picture.h"
#include "packer/pack_wizard.h"
#include "resources/resource_dll.h"
#include "tests/support/test_application.h"

namespace zorvik {

// Texts in test failures as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A message box the wizard showed.
struct SeenMessage {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box that opens while it lives, with the given buttons in turn (then
// with the box's first button), and remembers what each box said.
class CMessageAnswers {
public:
    explicit CMessageAnswers(std::vector<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    const std::vector<SeenMessage>& Seen() const { return m_seen; }
    // The texts of the boxes, for comparing with string ids.
    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const SeenMessage& seen : m_seen)
            texts.push_back(seen.text);
        return texts;
    }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QAbstractButton* button = nullptr;
        if (m_next < m_answers.size())
            button = box->button(m_answers[m_next++]);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().constFirst();
        if (button)
            button->click();
    }

    std::vector<QMessageBox::StandardButton> m_answers;
    size_t m_next = 0;
    std::vector<SeenMessage> m_seen;
    QTimer m_timer;
};

// Runs `step` on the next file dialog that opens while it lives (once).
class CFileDialogStep {
public:
    explicit CFileDialogStep(std::function<void(QFileDialog&)> step) : m_step(std::move(step)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_timer.stop();
            m_ran = true;
            m_step(*dialog);
            if (dialog->isVisible())  // the step failed half-way: do not leave the test hanging
                dialog->reject();
        });
        m_timer.start();
    }
    bool Ran() const { return m_ran; }

private:
    std::function<void(QFileDialog&)> m_step;
    bool m_ran = false;
    QTimer m_timer;
};

// Chooses the file `typed` names in the open file dialog's folder as a user does: once the folder
// shows its files (it is read in the background), types the name into the file name box and
// presses Open or Save.
// QFileDialog::selectFile is no stand-in: it leaves the name box alone while the box has the
// focus, which it gets whenever the dialog's window has been activated by then.
inline void TypeAndAccept(QFileDialog& dialog, const QString& typed) {
    auto* view = dialog.findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }));
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, typed);
    ASSERT_EQ(name->text(), typed);
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    buttons
        ->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                : QDialogButtonBox::Open)
        ->click();
    EXPECT_FALSE(dialog.isVisible()) << "the dialog took the name";
}

// A picture file of the given size.
inline QString WritePicture(const QString& path, int width, int height,
                            const char* format = "PNG") {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(qRgba(40, 120, 220, 255));
    picture.save(path, format);
    return path;
}

// The shown wizard, driven as the user would: typing into its boxes, choosing from its lists,
// clicking its buttons.
class CWizardDriver {
public:
    explicit CWizardDriver(QWizard& wizard) : m_wizard(wizard) {
        m_wizard.show();
        QApplication::processEvents();
    }
    int Page() const { return m_wizard.currentId(); }
    QAbstractButton* Button(QWizard::WizardButton which) const { return m_wizard.button(which); }
    bool Offers(QWizard::WizardButton which) const {
        QAbstractButton* button = Button(which);
        return button && button->isVisible() && button->isEnabled();
    }
    void Click(QWizard::WizardButton which) {
        QTest::mouseClick(Button(which), Qt::LeftButton);
        QApplication::processEvents();
    }
    template <class Control = QWidget>
    Control* Find(int controlId) const {
        return FindControl<Control>(*m_wizard.currentPage(), controlId);
    }
    // Replaces the text of path box `boxId` of the current page by typing.
    void Type(int boxId, const QString& text) {
        QLineEdit* edit = Find<QComboBox>(boxId)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void ChooseCategory(const QString& category) {
        auto* box = Find<QComboBox>(kCategoryBox);
        box->setCurrentIndex(box->findText(category));
    }
    void Browse(int buttonId) {
        QTest::mouseClick(Find<QAbstractButton>(buttonId), Qt::LeftButton);
    }

private:
    QWizard& m_wizard;
};

// A file with the header of an uncompressed Flash movie (version 8) and its length.
inline QString WriteFlashMovie(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("FWS\x08\x1e\x00\x00\x00", 8) + QByteArray(22, '\0'));
    return path;
}

// A wizard test: a folder of its own with a movie, the three button pictures and one picture a
// pixel too wide, the staged resource library and registry, and the shown wizard on `Module`.
template <class Module>
class PackWizardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        m_registry = qgetenv("ZORVIK_STAGE_DIR") + "/registry.ini";
        qputenv("ZORVIK_MACHINE_REGISTRY", m_registry);
        LoadResourceDLL();
        m_movie = WriteFlashMovie(Path("dance.swf"));
        for (const char* name : {"idle.png", "highlighted.png", "pressed.png"})
            WritePicture(Path(name), kButtonPictureWidth, kButtonPictureHeight);
        WritePicture(Path("wide.png"), kButtonPictureWidth + 1, kButtonPictureHeight);
        m_target = Path("My dance.zorvik");
        NewWizard();
    }
    void TearDown() override {
        m_driver.reset();
        m_wizard.reset();
        FreeResourceDLL();
    }
    // A wizard as the program makes it at start, on a record zero-filled again.
    void NewWizard() {
        m_driver.reset();
        m_wizard.reset();
        m_data = PackWizardData{};
        m_data.titleFont = MakeTitleFont();
        m_wizard.emplace(m_data, m_module);
        m_driver.emplace(*m_wizard);
    }
    QString Path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    QByteArray m_registry;
    QString m_movie, m_target;
    Module m_module;
    PackWizardData m_data;
    std::optional<CPackWizard> m_wizard;
    std::optional<CWizardDriver> m_driver;
};

}  // namespace zorvik
