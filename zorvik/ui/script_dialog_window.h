// The window of a dialog that a script opened (text input, file input): a modeless dialog of the
// main window that holds a reference to its dialog object while it exists. The user hides it with
// Escape or its cancel button (id 2), and it stays until the script closes the dialog; its close
// box, or the script's close, ends it: the window goes, and the object keeps its last state.
//
// It does not take the main window's look (the skin's style sheets are not for ordinary dialogs)
// and is no child of it: it stays above the main window while that is shown and is destroyed with
// it. It opens where it was last (kept inside the work area), or at the bottom right corner of the
// work area when no place is known, and reports each move to its object.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "common/ref_object.h"
#include "zorvik/script/script_dialog.h"

namespace zorvik {

class CScriptDialogWindow : public QDialog {
    Q_OBJECT
public:
    CScriptDialogWindow(CRefPtr<CScriptDialog> dialog, QWidget& owner);
    ~CScriptDialogWindow() override;

    CScriptDialog& Dialog() const { return *m_dialog; }

    // Once the subclass has filled the window: puts it in its place and shows it, or closes it at
    // once when the script closed the dialog while its window was being made.
    void Open();

    // The script closed the dialog: the window goes, whether shown or hidden by the user.
    void CloseForScript();

    // The window of a script's dialog object, or null when it has none (never had, or gone).
    static CScriptDialogWindow* Find(const CRefObject* dialog);

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Place(QPoint remembered);
    // Leaves for good: hidden, no longer found, deleted when control returns to the event loop.
    void End();

    CRefPtr<CScriptDialog> m_dialog;
    QWidget& m_owner;
    bool m_placed = false;  // moves before the window is in its place are not the user's
    bool m_closed = false;  // closed, to be deleted
};

// Where a script dialog's window goes: `remembered` kept inside the work area; a coordinate of 0,
// or one beyond the last that keeps the window inside, becomes that last one, a coordinate before
// the work area its first one. So a window without a remembered place opens at the bottom right.
QPoint ScriptDialogPlacement(QRect workArea, QSize windowSize, QPoint remembered);

}  // namespace zorvik
