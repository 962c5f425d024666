// Until the script dialogs arrive a script's dialog is not opened: the script sees no answer,
// as when the user has not answered yet.
#include "zorvik/ui/dialogs_hook.h"

namespace zorvik {

void OpenTextInputDialog(QWidget&, CRefPtr<CRefObject>) {}

void OpenFileInputDialog(QWidget&, CRefPtr<CRefObject>) {}

void CloseScriptDialog(CRefPtr<CRefObject>) {}

}  // namespace zorvik
