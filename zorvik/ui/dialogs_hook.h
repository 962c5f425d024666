// The small dialogs the main window opens: About, tips and mirror hint, and the script dialogs
// (text input, file input). Each has its own files; these are the calls the main window makes.
#pragma once

#include <cstdint>

class CRefObject;
class QWidget;

// The skin's about button: the About box.
void ShowAboutDialog(QWidget& owner);
// The tray's show command while tips are on: the tips dialog; returns the show-tips answer (1 or
// 0) and moves `tipIndex` on.
int ShowTipsDialog(QWidget& owner, int32_t& tipIndex);
// UM_SHOW_MIRROR_HINT.
void ShowMirrorHintDialog(QWidget& owner);
// UM_OPEN_TEXT_INPUT / UM_OPEN_FILE_INPUT: the dialog of a script, owned by the main dialog.
void OpenTextInputDialog(QWidget& owner, CRefObject& dialog);
void OpenFileInputDialog(QWidget& owner, CRefObject& dialog);
// A script closes its dialog.
void CloseScriptDialog(CRefObject& dialog);
