// The window of a script's text input (template 174): the line the user types and the button that
// takes it into the text log, and, where the script lets the user choose them, the font, style,
// size, alignment and colour. Every change goes into the dialog object at once; the script reads
// the object whenever it likes.
#pragma once

#include <QColor>

#include "common/ref_object.h"
#include "zorvik/script/text_input.h"
#include "zorvik/ui/script_dialog_window.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zorvik {

class CTextInputWindow : public CScriptDialogWindow {
    Q_OBJECT
public:
    // Fills the window from the template and the object's state; Open() shows it.
    CTextInputWindow(CRefPtr<CTextInput> dialog, QWidget& owner);

    CTextInput& TextInput() const { return *m_textInput; }

private:
    void TakeLine();
    void ChooseColour();
    void ShowAlignment(int alignment);
    void ShowColour(uint32_t colour);

    CRefPtr<CTextInput> m_textInput;
    QLineEdit* m_line = nullptr;
    QComboBox* m_font = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_size = nullptr;
    QToolButton* m_alignment = nullptr;
    QPushButton* m_colour = nullptr;
};

// The colour of a COLORREF-ordered value (red in the low byte) and back.
QColor ColourOf(uint32_t colour);
uint32_t ColourValue(const QColor& colour);

}  // namespace zorvik
