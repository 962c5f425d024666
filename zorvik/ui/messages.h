// The messages of the main dialog: what the engine, the device I/O, the messenger check and the
// tray icon ask of the user interface. Each is a typed value, posted with PostToMainDialog
// (main_dialog.h) from any thread; the user-interface thread handles them one at a time in the
// order they were posted, in line with the UI tasks (common/ui_task.h). Each keeps the name of
// the window message it stands for (UM_... = WM_USER + n, WM_CLOSE); no number is kept, since
// nothing outside the program can post to its windows.
//
// A message owns what it carries: a script's dialog is held by a reference until the message is
// destroyed, whether it was handled or dropped (no main dialog, or the program ends first).
#pragma once

#include <QString>
#include <QSystemTrayIcon>
#include <variant>

#include "common/ref_object.h"

namespace zorvik {

namespace um {

// UM_TRAY_NOTIFY: the user clicked the tray icon (CTrayClicks).
struct TrayNotify {
    QSystemTrayIcon::ActivationReason reason;
};

// UM_SHOW_MAIN: bring the window to the front and show it.
struct ShowMain {};

// A text of UM_SHOW_MESSAGE: a string id of the resource library, or the text itself.
using MessageText = std::variant<unsigned, QString>;

// UM_SHOW_MESSAGE: a message box with the warning icon and OK (show_message.h).
struct ShowMessage {
    MessageText caption;
    MessageText text;
};

// UM_OPEN_TEXT_INPUT / UM_OPEN_FILE_INPUT: open the window of a script's dialog.
struct OpenTextInput {
    CRefPtr<CRefObject> dialog;
};
struct OpenFileInput {
    CRefPtr<CRefObject> dialog;
};

// WM_CLOSE posted to a script's dialog: the script closes it.
struct CloseScriptDialog {
    CRefPtr<CRefObject> dialog;
};

// WM_CLOSE posted to the main dialog: it closes as if close() had been called on it, so a close
// that no hide request announced ends the program.
struct Close {};

// UM_SHOW_MIRROR_HINT: the mirror hint dialog.
struct ShowMirrorHint {};

// UM_INSTALL_FLASH: start the pack installer's Flash installation.
struct InstallFlash {};

}  // namespace um

using MainDialogMessage = std::variant<um::TrayNotify, um::ShowMain, um::ShowMessage,
                                       um::OpenTextInput, um::OpenFileInput, um::CloseScriptDialog,
                                       um::Close, um::ShowMirrorHint, um::InstallFlash>;

}  // namespace zorvik
