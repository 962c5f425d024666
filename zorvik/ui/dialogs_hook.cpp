// The script dialogs' windows: each kind makes its own (text_input_dialog.h,
// file_input_dialog.h); a close for the script finds the window of the dialog object.
#include "zorvik/ui/dialogs_hook.h"

#include "zorvik/ui/file_input_dialog.h"
#include "zorvik/ui/script_dialog_window.h"
#include "zorvik/ui/text_input_dialog.h"

namespace zorvik {

void OpenTextInputDialog(QWidget& owner, CRefPtr<CRefObject> dialog) {
    if (auto* textInput = dynamic_cast<CTextInput*>(dialog.Get()))
        (new CTextInputWindow(CRefPtr<CTextInput>(textInput), owner))->Open();
}

void OpenFileInputDialog(QWidget& owner, CRefPtr<CRefObject> dialog) {
    OpenFileInputWindow(owner, std::move(dialog));
}

// A dialog whose window does not exist yet closes as soon as the window is made; one whose window
// is gone (closed by the user) has nothing left to close.
void CloseScriptDialog(CRefPtr<CRefObject> dialog) {
    if (CScriptDialogWindow* window = CScriptDialogWindow::Find(dialog.Get()))
        window->CloseForScript();
}

}  // namespace zorvik
