/*
 * Builds a script's text input window from its template and keeps it in step with the dialog
 * object. The constructor reads the object's state once, fills the controls it finds and connects
 * them; after that each choice goes from the control's signal straight into the object, with no
 * apply step. A control that the template lacks leaves its pointer null, so every use of one
 * stands behind a check, either on the spot or where its signal is connected. The object holds
 * colours as plain numbers, which are converted to QColor for display and back after a choice.
 */
#include "zorvik/ui/text_input_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>

#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/script/installed_fonts.h"

namespace zorvik {

namespace {

// The line that the button takes: at most this many units.
constexpr qsizetype kTakenLineLimit = 249;
constexpr int kSwatchSize = 16;
// Indexed by the alignment number, so the order must match the names in ShowAlignment: 0 is left,
// 1 centre, 2 right.
constexpr unsigned kAlignmentBitmaps[kTextInputAlignments] = {kAlignLeftBitmap, kAlignCentreBitmap,
                                                              kAlignRightBitmap};

// The colour chooser's custom colours are shared by every dialog for the program's run; they
// start black.
void StartCustomColoursBlack() {
    // The initialiser of a local static runs once, so a later call does not blacken custom colours
    // the user has stored since.
    static const bool started = [] {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, Qt::black);
        return true;
    }();
    (void)started;
}

// A combo box the user may change (`enabled`): filled with `items` and showing `current`; one the
// user may not change stays disabled and empty. `changed` gets each new choice's index.
template <class Changed>
void SetUpChoice(QComboBox* combo, bool enabled, const QStringList& items, int current,
                 Changed&& changed) {
    if (!combo)
        return;
    combo->setEnabled(enabled);
    if (!enabled)
        return;
    // Adding items to an empty box selects the first one by itself, so the stored choice has to be
    // set afterwards.
    combo->addItems(items);
    // An index past the end selects nothing: with 5 items, 4 shows the last one and 5 becomes -1.
    combo->setCurrentIndex(current < combo->count() ? current : -1);
    // Connected last, so that filling the box does not report a choice and overwrite the value in
    // the dialog object.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, std::forward<Changed>(changed));
}

QStringList StyleNames() {
    QStringList names;
    for (const char* name : kTextInputStyleNames)
        names << QString::fromLatin1(name);
    return names;
}

QStringList SizeTexts() {
    QStringList texts;
    for (int size : kTextInputFontSizes)
        texts << QString::number(size);
    return texts;
}

}  // namespace

// The top byte is ignored: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColourOf(uint32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Alpha is dropped and the top byte stays 0: red 255, green 128, blue 0 gives 0x000080FF.
uint32_t ColourValue(const QColor& colour) {
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

// The base class is initialised before the members, so it gets `dialog` while the pointer is still
// filled; only then is it moved into m_textInput.
CTextInputWindow::CTextInputWindow(CRefPtr<CTextInput> dialog, QWidget& owner)
    : CScriptDialogWindow(dialog, owner), m_textInput(std::move(dialog)) {
    LoadDialogTemplate(kTextInputTemplate, *this);
    setWindowTitle(m_textInput->Title());
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // the template's size, not resizable
    const TextInputState state = m_textInput->State();
    const TextInputKeeps& keeps = m_textInput->Keeps();

    m_line = FindControl<QLineEdit>(*this, kIdTextInputLine);
    if (m_line) {
        m_line->setMaxLength(120);
        m_line->setText(state.LastLine().left(120));
    }
    if (auto* take = FindControl<QPushButton>(*this, kIdTextInputTake))
        connect(take, &QPushButton::clicked, this, &CTextInputWindow::TakeLine);
    if (auto* hide = FindControl<QPushButton>(*this, kIdCancel))
        connect(hide, &QPushButton::clicked, this, &QDialog::reject);

    CTextInput& text = *m_textInput;
    const QStringList& fonts = InstalledFontFamilies();
    m_font = FindControl<QComboBox>(*this, kIdTextInputFont);
    // A stored index that yields no font name among the installed fonts shows an empty choice; the
    // object's own index stays as it is until the user picks a font.
    SetUpChoice(m_font, keeps.font, fonts, state.FontName(fonts).isEmpty() ? -1 : state.fontIndex,
                [&text](int index) { text.SetFontIndex(index); });
    m_style = FindControl<QComboBox>(*this, kIdTextInputStyle);
    SetUpChoice(m_style, keeps.style, StyleNames(), state.style,
                [&text](int index) { text.SetStyle(index); });
    m_size = FindControl<QComboBox>(*this, kIdTextInputSize);
    SetUpChoice(m_size, keeps.size, SizeTexts(), state.sizeIndex,
                [&text](int index) { text.SetSizeIndex(index); });

    m_alignment = FindControl<QToolButton>(*this, kIdTextInputAlignment);
    if (m_alignment) {
        m_alignment->setEnabled(keeps.alignment);
        ShowAlignment(state.alignment);
        connect(m_alignment, &QToolButton::clicked, this,
                [this] { ShowAlignment(m_textInput->NextAlignment()); });
    }
    m_colour = FindControl<QPushButton>(*this, kIdTextInputColour);
    if (m_colour) {
        m_colour->setEnabled(keeps.colour);
        ShowColour(state.colour);
        connect(m_colour, &QPushButton::clicked, this, &CTextInputWindow::ChooseColour);
    }
    if (m_line)
        m_line->setFocus();
    adjustSize();  // its size is known before it is placed
}

void CTextInputWindow::TakeLine() {
    if (!m_line)
        return;
    // Its first line (a pasted text may hold more).
    const QString text = m_line->text();
    // indexOf gives -1 when there is no line break, hence the separate case. For a break at
    // position 2 the first two characters are taken. An empty line is passed on too.
    const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    m_textInput->AppendLine(
        text.left(lineEnd < 0 ? kTakenLineLimit : std::min(lineEnd, kTakenLineLimit)));
    m_line->clear();
}

void CTextInputWindow::ChooseColour() {
    StartCustomColoursBlack();
    const QColor current = ColourOf(m_textInput->State().colour);
    QPointer<CTextInputWindow> self(this);
    const QColor chosen = QColorDialog::getColor(current, this);
    if (!self || !chosen.isValid())
        return;  // the window went while the chooser was open, or the user cancelled
    m_textInput->SetColour(ColourValue(chosen));
    ShowColour(ColourValue(chosen));
}

// `alignment` indexes both tables unchecked, so it must be 0 to 2, and m_alignment must not be
// null.
void CTextInputWindow::ShowAlignment(int alignment) {
    static const char* const names[kTextInputAlignments] = {"Left", "Centre", "Right"};
    m_alignment->setIcon(QPixmap::fromImage(LoadBitmap(kAlignmentBitmaps[alignment])));
    m_alignment->setAccessibleName(QString::fromLatin1(names[alignment]));
}

void CTextInputWindow::ShowColour(uint32_t colour) {
    QPixmap swatch(kSwatchSize, kSwatchSize);
    swatch.fill(ColourOf(colour));
    m_colour->setIcon(swatch);
    // The accessible name is the colour as #rrggbb, so the value 0x000000FF reads as #ff0000.
    m_colour->setAccessibleName(ColourOf(colour).name());
}

}  // namespace zorvik
