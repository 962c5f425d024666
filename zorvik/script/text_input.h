// CTextInput: the dialog through which a script lets the user type text for it to show and choose
// its font, style, size, alignment and colour. The engine thread makes it for the script
// (openTextInputDialog), reads it whenever the script asks and closes it; the window lives on the
// user-interface thread (zorvik/ui/text_input_dialog.h), which puts every change of the user into
// the object at once. The state is guarded by the object's lock; a reader gets a copy of it.
//
// It is held by the engine's text-input dialogs map, by the open message while that travels, and
// by its window while that exists. Its choices and the window's place are kept per script in
// `.text_input.cfg` (text_input_state.h): read when the dialog opens, written when the script
// closes it.
#pragma once

#include <QPoint>
#include <QString>
#include <mutex>

#include "zorvik/script/script_dialog.h"
#include "zorvik/script/text_input_state.h"

namespace zorvik {

class CTextInput : public CScriptDialog {
public:
    // `values` are the script's; the keep flags say which of them the user may change.
    CTextInput(QString title, QString scriptName, const TextInputKeeps& keeps,
               TextInputState values);

    const QString& Title() const { return m_title; }
    const TextInputKeeps& Keeps() const { return m_keeps; }

    // --- engine thread ---

    // Applies the script's `.text_input.cfg`, then asks for the window (none without a callback:
    // the dialog then only holds the script's values and the kept ones).
    void Open(ScriptDialogCallback callback);
    // The script closes the dialog: its window is asked to close (or closes once made), then the
    // settings file is written. Throws CBadParam
    // "ERROR CTextInput::CloseWindow() Can not open File." when the file cannot be written.
    void CloseWindow(ScriptDialogCallback callback);

    // --- any thread ---

    // The state of this moment.
    TextInputState State() const;

    // --- user-interface thread: the user's changes ---

    void AppendLine(const QString& line);
    void SetFontIndex(int index);
    void SetStyle(int style);
    void SetSizeIndex(int index);
    // The next alignment (near, centre, far, near, ...); returns it.
    int NextAlignment();
    void SetColour(uint32_t colour);  // red in the low byte, then green, then blue
    QPoint Position() const override;
    void SetPosition(QPoint position) override;

private:
    const QString m_title;
    const QString m_scriptName;
    const TextInputKeeps m_keeps;
    mutable std::mutex m_lock;
    TextInputState m_state;
};

}  // namespace zorvik
