// What every dialog a script opens (text input, file input) shares between the engine thread,
// which makes the dialog object and closes it for the script, and the user-interface thread,
// which shows its window: whether the window exists and whether the script has closed the dialog.
// The script may close the dialog before the window is made (its open message still travels); the
// window then closes as soon as it is made.
#pragma once

#include <QPoint>
#include <mutex>

#include "common/ref_object.h"

namespace zorvik {

// The main window's callback for one kind of script dialog (EngineCallbacks): action 1 opens the
// dialog's window, action 2 closes it.
using ScriptDialogCallback = void (*)(int action, CRefObject* dialog);

class CScriptDialog : public CRefObject {
public:
    // Engine thread: the script closes the dialog. True when the window exists, which must then
    // be asked to close; otherwise it closes right after it is made.
    bool RequestClose();
    // User-interface thread: the window exists now. True when the script has closed the dialog
    // already: the window must close at once.
    bool WindowMade();
    // User-interface thread: the window is gone (closed by the user or for the script).
    void WindowGone();
    bool CloseRequested() const;

    // The window's last screen position, kept in the dialog's settings file; (0, 0) when none is
    // known. Set on the user-interface thread while the window moves.
    virtual QPoint Position() const = 0;
    virtual void SetPosition(QPoint position) = 0;

private:
    mutable std::mutex m_lock;
    bool m_hasWindow = false;
    bool m_closeRequested = false;
};

}  // namespace zorvik
