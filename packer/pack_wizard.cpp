#include "packer/pack_wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <functional>
#include <string_view>

#include "common/app_paths.h"
#include "common/exceptions.h"
#include "packer/button_picture.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"

namespace zorvik {

QString FileDialogFilter(const PackFileFilter& filter) {
    const QString pattern = QString::fromLatin1(filter.pattern);
    QStringList patterns{pattern.toLower()};
    if (!patterns.contains(pattern.toUpper()))
        patterns << pattern.toUpper();
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(filter.description),
                                         patterns.join(QLatin1Char(' ')));
}

bool BrowseForFile(QString& field, QWidget* owner, const PackFileFilter& filter, BrowseKind kind) {
    QFileDialog dialog(owner);
    dialog.setNameFilter(FileDialogFilter(filter));
    if (kind == BrowseKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The target page asks itself (string 2012) before anything is replaced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QStringLiteral("zorvik"));
    }
    // The dialog opens in the folder of the file the field names. The file itself is not
    // preselected: a selection that the dialog applies once it has read the folder would be
    // merged with a name the user has typed by then.
    if (!field.isEmpty()) {
        const QDir folder = QFileInfo(field).dir();
        if (folder.exists())
            dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty() || chosen.size() > kBrowsePathChars)
        return false;
    field = chosen;
    return true;
}

QFont MakeTitleFont() {
    QFont font = QApplication::font("QMessageBox");
    font.setFamilies({QStringLiteral("Verdana"), font.family()});
    font.setWeight(QFont::Bold);
    font.setPointSize(12);
    return font;
}

QMessageBox::StandardButton ShowPackMessage(QWidget* owner, unsigned textId, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, LoadString(kPackMessageCaption), LoadString(textId), buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool CreatePack(const PackWizardData& data, CPackModule& module, QWidget* owner) {
    const std::optional<std::u16string> flashPlayer = CalcApplicationPath(u"flash_player");
    if (!flashPlayer) {
        ShowPackMessage(owner, kNoFlashPlayerFolderMessage, QMessageBox::Warning);
        return false;
    }
    const std::optional<std::string> failure = module.ArchiveSwf(
        {QString::fromStdU16String(*flashPlayer), data.targetPath, data.moviePath, data.idlePicture,
         data.highlightedPicture, data.pressedPicture, data.category});
    if (!failure)
        return true;

    // The reasons that the user can do something about, in the order they are looked for.
    struct Reason {
        std::string_view text;
        unsigned message;
    };
    static constexpr Reason kReasons[] = {
        {"No such file or directory", kNoSuchFolderMessage},
        {"Permission denied", kPermissionDeniedMessage},
    };
    unsigned message = kPackNotWrittenMessage;
    for (const Reason& reason : kReasons) {
        if (failure->find(reason.text) != std::string::npos) {
            message = reason.message;
            break;
        }
    }
    if (message == kPackNotWrittenMessage) {
        // Neither reason: the user gets the general message, the module's own words go to
        // the terminal for whoever looks into it.
        std::fprintf(stderr, "swf2zorvik: archive_swf failed: %s\n", failure->c_str());
    }
    ShowPackMessage(owner, message, QMessageBox::Critical);
    return false;
}

namespace {

// One page of the wizard, filled from its template. The middle pages have a header with their
// title and subtitle; the welcome and completion pages show the watermark instead.
class CTemplatePage : public QWizardPage {
public:
    CTemplatePage(unsigned templateId, PackWizardData& data, CPackModule& module,
                  unsigned titleId = 0, unsigned subTitleId = 0)
        : m_data(data), m_module(module) {
        if (!LoadDialogTemplate(templateId, *this))
            throw CWin32(
                "A page template of the pack creator is missing from the resource library.");
        if (titleId) {
            setTitle(LoadString(titleId));
            setSubTitle(LoadString(subTitleId));
        }
    }

protected:
    template <class Control = QWidget>
    Control* Find(int controlId) const {
        return FindControl<Control>(*this, controlId);
    }

    // The page's title text in the title font.
    void SetUpTitle() {
        if (auto* title = Find<QLabel>(kTitleText))
            title->setFont(m_data.titleFont);
    }

    // The watermark left of the page. Only the pages without a header have one, so the middle
    // pages use the whole width.
    void SetWatermark() {
        setPixmap(QWizard::WatermarkPixmap, QPixmap::fromImage(LoadBitmap(kWizardWatermarkBitmap)));
    }

    // An editable path box bound to `field`: cleared, limited, and every edit copied into the
    // field. Its browse button chooses a file for the field and shows it in the box.
    void BindPath(int boxId, int browseId, QString& field, const PackFileFilter& filter,
                  BrowseKind kind) {
        field.clear();
        auto* box = Find<QComboBox>(boxId);
        if (!box)
            return;
        box->setEditable(true);
        box->lineEdit()->setMaxLength(kPackFieldChars);
        box->setEditText(QString());
        connect(box, &QComboBox::editTextChanged, this, [this, &field](const QString& text) {
            field = text;
            emit completeChanged();
        });
        if (auto* browse = Find<QPushButton>(browseId)) {
            connect(browse, &QPushButton::clicked, this, [this, box, &field, &filter, kind] {
                if (BrowseForFile(field, this, filter, kind))
                    box->setEditText(field);
            });
        }
    }

    // Shows a warning and keeps the user on the page.
    bool Refuse(unsigned textId) {
        ShowPackMessage(this, textId, QMessageBox::Warning);
        return false;
    }

    PackWizardData& m_data;
    CPackModule& m_module;
};

// The welcome and completion pages: a title in the title font, the watermark, no header.
class CExteriorPage : public CTemplatePage {
public:
    CExteriorPage(unsigned templateId, PackWizardData& data, CPackModule& module)
        : CTemplatePage(templateId, data, module) {
        SetUpTitle();
        SetWatermark();
    }
};

class CMoviePage : public CTemplatePage {
public:
    CMoviePage(PackWizardData& data, CPackModule& module)
        : CTemplatePage(kMoviePageTemplate, data, module, kMoviePageTitle, kMoviePageSubTitle) {
        BindPath(kMoviePathBox, kMovieBrowseButton, m_data.moviePath, kFlashFileFilter,
                 BrowseKind::Open);
        m_data.category.clear();
        if (auto* category = Find<QComboBox>(kCategoryBox)) {
            for (const char* name : kPackCategories)
                category->addItem(QString::fromLatin1(name));
            category->setCurrentIndex(-1);
            connect(category, &QComboBox::currentIndexChanged, this, [this, category] {
                m_data.category = category->currentText();
                emit completeChanged();
            });
        }
    }
    bool isComplete() const override {
        return !m_data.moviePath.isEmpty() && !m_data.category.isEmpty();
    }
    bool validatePage() override {
        return m_module.IsSwfFile(m_data.moviePath) || Refuse(kNotSwfMessage);
    }
};

class CPicturesPage : public CTemplatePage {
public:
    CPicturesPage(PackWizardData& data, CPackModule& module)
        : CTemplatePage(kPicturesPageTemplate, data, module, kPicturesPageTitle,
                        kPicturesPageSubTitle) {
        BindPath(kIdlePictureBox, kIdleBrowseButton, m_data.idlePicture, kPngFileFilter,
                 BrowseKind::Open);
        BindPath(kHighlightedPictureBox, kHighlightedBrowseButton, m_data.highlightedPicture,
                 kPngFileFilter, BrowseKind::Open);
        BindPath(kPressedPictureBox, kPressedBrowseButton, m_data.pressedPicture, kPngFileFilter,
                 BrowseKind::Open);
    }
    bool isComplete() const override {
        return !m_data.idlePicture.isEmpty() && !m_data.highlightedPicture.isEmpty() &&
               !m_data.pressedPicture.isEmpty();
    }
    bool validatePage() override {
        // Each picture in turn: a PNG file, then of the button's size; the first failure is
        // the one the user hears about.
        struct Check {
            const QString& picture;
            unsigned notPng;
            unsigned wrongSize;
        };
        const Check checks[] = {
            {m_data.idlePicture, kIdleNotPngMessage, kIdleSizeMessage},
            {m_data.highlightedPicture, kHighlightedNotPngMessage, kHighlightedSizeMessage},
            {m_data.pressedPicture, kPressedNotPngMessage, kPressedSizeMessage},
        };
        for (const Check& check : checks) {
            if (!m_module.IsPngFile(check.picture))
                return Refuse(check.notPng);
            if (!IsButtonPicture(check.picture))
                return Refuse(check.wrongSize);
        }
        return true;
    }
};

class CTargetPage : public CTemplatePage {
public:
    CTargetPage(PackWizardData& data, CPackModule& module)
        : CTemplatePage(kTargetPageTemplate, data, module, kTargetPageTitle, kTargetPageSubTitle) {
        BindPath(kTargetPathBox, kTargetBrowseButton, m_data.targetPath, kPackFileFilter,
                 BrowseKind::Save);
    }
    bool isComplete() const override { return !m_data.targetPath.isEmpty(); }
    bool validatePage() override {
        if (!m_module.IsValidTargetName(m_data.targetPath))
            return Refuse(kBadTargetNameMessage);
        if (m_module.IsFileExists(m_data.targetPath) &&
            ShowPackMessage(this, kTargetExistsQuestion, QMessageBox::Warning,
                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return false;
        return CreatePack(m_data, m_module, this);
    }
};

}  // namespace

CPackWizard::CPackWizard(PackWizardData& data, CPackModule& module, QWidget* parent)
    : QWizard(parent) {
    setWindowTitle(LoadString(kPackMessageCaption));
    setWindowIcon(LoadIcon(kProgramIcon));
    // The wizard look with a header on the middle pages (the header picture at its right) and
    // the watermark on the first and last pages (set by those pages).
    setWizardStyle(QWizard::ModernStyle);
    setPixmap(QWizard::LogoPixmap, QPixmap::fromImage(LoadBitmap(kWizardHeaderBitmap)));
    setPage(kWelcomePage, new CExteriorPage(kWelcomePageTemplate, data, module));
    setPage(kMoviePage, new CMoviePage(data, module));
    setPage(kPicturesPage, new CPicturesPage(data, module));
    setPage(kTargetPage, new CTargetPage(data, module));
    setPage(kCompletionPage, new CExteriorPage(kCompletionPageTemplate, data, module));
    setStartId(kWelcomePage);
}

}  // namespace zorvik
