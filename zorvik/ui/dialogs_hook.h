// The script dialogs (text input, file input) the main window opens for the engine. They have
// files of their own; these are the calls the main window makes.
#pragma once

class QWidget;

namespace zorvik {

class CRefObject;

// UM_OPEN_TEXT_INPUT / UM_OPEN_FILE_INPUT: the dialog of a script, owned by the main dialog.
void OpenTextInputDialog(QWidget& owner, CRefObject& dialog);
void OpenFileInputDialog(QWidget& owner, CRefObject& dialog);
// A script closes its dialog.
void CloseScriptDialog(CRefObject& dialog);

}  // namespace zorvik
