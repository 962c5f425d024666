// The script dialogs (text input, file input) the main window opens for the engine. They have
// files of their own; these are the calls the main window makes.
#pragma once

#include "common/ref_object.h"

class QWidget;

namespace zorvik {

// UM_OPEN_TEXT_INPUT / UM_OPEN_FILE_INPUT: the dialog of a script, owned by the main dialog. The
// message's reference to the dialog object is handed on (it becomes the window table's).
void OpenTextInputDialog(QWidget& owner, CRefPtr<CRefObject> dialog);
void OpenFileInputDialog(QWidget& owner, CRefPtr<CRefObject> dialog);
// A script closes its dialog (WM_CLOSE posted to it).
void CloseScriptDialog(CRefPtr<CRefObject> dialog);

}  // namespace zorvik
