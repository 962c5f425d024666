/*
 * Builds the window of a script's file input and passes the user's actions on to the CFileInput
 * object, which holds the real state. A path typed, dropped or browsed goes through Take: it is
 * cut to the limit, given to the object, and the box is then filled again from the object's recent
 * files. The arrow, step buttons and check boxes call the object directly and exist for the
 * picture layout. Browse runs a nested event loop, during which the script may close the window,
 * so it checks that both survive before going on.
 */
#include "zorvik/ui/file_input_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/up_down.h"

namespace zorvik {

namespace {

// What the user types, drops or chooses counts up to this many UTF-16 units.
constexpr qsizetype kChosenPathLimit = 250;
// The longest path the box takes.
constexpr int kPathBoxLimit = 260;

// The controls of the slide-show layout, and the row that holds them.
constexpr int kSlideShowControls[] = {kIdFileNext, kIdFilePrevious, kIdFileArrow, kIdFileSlideshow,
                                      kIdFileStretch};

struct Tooltip {
    int control;
    unsigned text;
};
constexpr Tooltip kTooltips[] = {
    {kIdFileNext, kNextPictureTooltip},  {kIdFilePrevious, kPreviousPictureTooltip},
    {kIdFileArrow, kPictureStepTooltip}, {kIdFileSlideshow, kSlideshowTooltip},
    {kIdFileStretch, kStretchTooltip},   {kIdFileUseTyped, kUseTypedFileTooltip},
};

// The arrow control in the place of the template's placeholder, inside its layout.
CUpDown* PlaceUpDown(QWidget& placeholder) {
    auto* control = new CUpDown(placeholder.parentWidget());
    control->setObjectName(placeholder.objectName());
    control->setMinimumSize(placeholder.minimumSize());
    control->setMaximumSize(placeholder.maximumSize());
    if (QLayout* layout = placeholder.parentWidget()->layout()) {
        // replaceWidget hands back the old layout item, which the caller then owns; it is null,
        // and the delete harmless, when the placeholder was not in this layout.
        delete layout->replaceWidget(&placeholder, control);
    }
    // The caller's pointer to the placeholder is dead from here on; only the returned control may
    // be used.
    delete &placeholder;
    return control;
}

template <class F>
void OnClick(QWidget& dialog, int id, F&& handler) {
    if (auto* button = FindControl<QAbstractButton>(dialog, id)) {
        QObject::connect(button, &QAbstractButton::clicked, &dialog, std::forward<F>(handler));
    }
}

}  // namespace

// The base class is initialised before the members, so it receives the reference before it is
// moved into m_dialog.
CFileInputDialog::CFileInputDialog(QWidget& owner, CRefPtr<CFileInput> dialog)
    : CScriptDialogWindow(dialog, owner), m_dialog(std::move(dialog)) {
    LoadDialogTemplate(kFileInputTemplate, *this);
    // Ties the window's size to the layout's hint, so hiding the slide-show controls below makes
    // the window smaller.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(m_dialog->Title());
    setAcceptDrops(true);

    for (const Tooltip& tip : kTooltips) {
        if (QWidget* control = FindControl(*this, tip.control)) {
            control->setToolTip(LoadString(tip.text).left(249));
        }
    }
    if (QWidget* placeholder = FindControl(*this, kIdFileArrow)) {
        CUpDown* arrow = PlaceUpDown(*placeholder);
        // The tooltip loop set this text on the placeholder, which has just been deleted, so the
        // new control needs it again.
        arrow->setToolTip(LoadString(kPictureStepTooltip).left(249));
        // Position 1 between 0 and 2 leaves room for a step either way. The handler passes on just
        // the direction: a delta of 3 becomes StepA(1).
        arrow->SetRange(0, 2);
        arrow->SetPosition(1);
        // Only its steps count: the position stays where it is.
        connect(arrow, &CUpDown::DeltaPos, this,
                [this](int, int delta) { m_dialog->StepA(delta > 0 ? 1 : -1); });
    }
    const bool pictures = m_dialog->DialogLayout() == CFileInput::Layout::Pictures;
    for (int id : kSlideShowControls) {
        if (QWidget* control = FindControl(*this, id)) {
            control->setEnabled(pictures);
            control->setVisible(pictures);
        }
    }
    // The row is hidden along with its controls, so that it takes no space in the layout while
    // empty.
    if (auto* row = findChild<QWidget*>(QStringLiteral("slideShowRow"))) {
        row->setVisible(pictures);
    }

    m_files = FindControl<QComboBox>(*this, kIdFilePath);
    if (m_files && m_files->lineEdit()) {
        // The box accepts more than Take keeps: a typed path of 255 units is cut to its first 250.
        m_files->lineEdit()->setMaxLength(kPathBoxLimit);
        connect(m_files->lineEdit(), &QLineEdit::returnPressed, this,
                [this] { Take(m_files->currentText()); });
    }
    RefreshFiles();
    if (m_files) {
        m_files->view()->setMinimumWidth(2 * m_files->minimumSizeHint().width());
    }

    const FileInputState state = m_dialog->State();
    // The stored state is shown with setChecked, which does not emit clicked, so opening the
    // window does not write the values back to the object.
    if (auto* stretch = FindControl<QCheckBox>(*this, kIdFileStretch)) {
        stretch->setChecked(state.stretch);
        connect(stretch, &QCheckBox::clicked, this, [this](bool on) { m_dialog->SetStretch(on); });
    }
    if (auto* slideshow = FindControl<QCheckBox>(*this, kIdFileSlideshow)) {
        slideshow->setChecked(state.slideshow);
        connect(slideshow, &QCheckBox::clicked, this,
                [this](bool on) { m_dialog->SetSlideshow(on); });
    }
    OnClick(*this, kIdFileUseTyped, [this] {
        if (m_files) {
            Take(m_files->currentText());
        }
    });
    OnClick(*this, kIdFileBrowse, [this] { Browse(); });
    OnClick(*this, kIdFilePrevious, [this] { m_dialog->StepB(-1); });
    OnClick(*this, kIdFileNext, [this] { m_dialog->StepB(+1); });
    OnClick(*this, kIdCancel, [this] { reject(); });
}

QString CFileInputDialog::ChooserFilter(CFileInput::Layout layout) {
    // The text the chooser shows, then the patterns it matches (without regard to case).
    return layout == CFileInput::Layout::Pictures
               ? QStringLiteral(
                     "Image Files: *.bmp;*.jpg;*.jpeg;*.gif;*.tiff;*.tiff;*.png "
                     "(*.BMP *.JPG *.JPEG *.GIF *.TIF *.TIFF *.PNG)")
               : QStringLiteral("Flash Files: *.swf (*.SWF)");
}

void CFileInputDialog::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is welcome at this point; whether it is a local file is decided at the drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CFileInputDialog::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL counts: of three dropped files the first is taken, and if the first is a
    // web address the drop is ignored even when local files follow.
    if (urls.isEmpty() || !urls.front().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    Take(urls.front().toLocalFile());
}

void CFileInputDialog::Take(const QString& path) {
    const QString chosen = path.left(kChosenPathLimit);
    if (m_files) {
        m_files->setEditText(chosen);
    }
    m_dialog->SetFileName(chosen);
    // Replaces the text just set with the first of the object's recent files, so the box ends up
    // showing what the object holds and not what was typed.
    RefreshFiles();
}

void CFileInputDialog::RefreshFiles() {
    if (!m_files) {
        return;
    }
    m_files->clear();
    m_files->addItems(m_dialog->State().recentFiles);
    // With no recent files, -1 leaves the box without a current entry.
    m_files->setCurrentIndex(m_files->count() > 0 ? 0 : -1);
}

void CFileInputDialog::Browse() {
    // One chooser at a time: a second click while it is open does nothing.
    if (m_chooser) {
        return;
    }
    // On the heap: the window may be closed by its script while the chooser is open, and then
    // takes the chooser with it.
    QPointer<QFileDialog> chooser = new QFileDialog(this);
    m_chooser = chooser;
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    // Hides the bracketed patterns, leaving the text before them, which already lists the file
    // types.
    chooser->setOption(QFileDialog::HideNameFilterDetails);
    chooser->setNameFilter(ChooserFilter(m_dialog->DialogLayout()));
    const QString current = m_dialog->CurrentFile().left(kChosenPathLimit);
    if (!current.isEmpty()) {
        chooser->selectFile(current);
    }
    // Tracks this window through exec. If it is deleted meanwhile, the pointer turns null and the
    // code below returns without touching any member.
    QPointer<CFileInputDialog> self(this);
    const bool confirmed = chooser->exec() == QDialog::Accepted;
    if (!self || !chooser) {
        return;
    }
    const QStringList chosen = chooser->selectedFiles();
    // deleteLater keeps the chooser alive until the event loop gets to it; clearing the pointer
    // here lets Browse open a new one straight away.
    m_chooser = nullptr;
    chooser->deleteLater();
    if (confirmed && !chosen.isEmpty()) {
        Take(chosen.front());
    }
}

void OpenFileInputWindow(QWidget& owner, CRefPtr<CRefObject> dialog) {
    CRefPtr<CFileInput> fileInput(dynamic_cast<CFileInput*>(dialog.Get()));
    // An object of another kind fails the cast and is ignored, and so is one that already has a
    // window, which keeps it to one window per dialog object.
    if (!fileInput || CScriptDialogWindow::Find(fileInput.Get())) {
        return;
    }
    (new CFileInputDialog(owner, fileInput))->Open();
}

}  // namespace zorvik
