// The window of a script's file-input dialog (template 179): the file's path with the recent
// files, a button that takes the typed path, a file chooser, and for pictures the stretch and
// slide-show switches and the two step controls. Every change goes into the dialog object at once;
// the script reads it there.
#pragma once

#include <QString>

#include "zorvik/script/file_input.h"
#include "zorvik/ui/script_dialog_window.h"

class QComboBox;
class QFileDialog;

namespace zorvik {

class CFileInputDialog : public CScriptDialogWindow {
    Q_OBJECT
public:
    CFileInputDialog(QWidget& owner, CRefPtr<CFileInput> dialog);

    // The chooser's file filter for the dialog's layout.
    static QString ChooserFilter(CFileInput::Layout layout);
    // The file chooser while it is open, else null.
    QFileDialog* Chooser() const { return m_chooser; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Takes `path` (its first 250 units) as the user's choice and shows the recent files again.
    void Take(const QString& path);
    void RefreshFiles();
    void Browse();

    CRefPtr<CFileInput> m_dialog;
    QComboBox* m_files = nullptr;
    QFileDialog* m_chooser = nullptr;
};

// UM_OPEN_FILE_INPUT: opens the window of `dialog` (a CFileInput; anything else is ignored) for
// the main dialog `owner`; a dialog the script has closed meanwhile closes again at once.
void OpenFileInputWindow(QWidget& owner, CRefPtr<CRefObject> dialog);

}  // namespace zorvik
