#include "zorvik/ui/dialogs_hook.h"

#include "zorvik/ui/dialogs/other_dialogs.h"

void ShowAboutDialog(QWidget& owner) {
    ShowAbout(&owner);
}

int ShowTipsDialog(QWidget& owner, int32_t& tipIndex) {
    return ShowTips(&owner, tipIndex);
}

void ShowMirrorHintDialog(QWidget& owner) {
    ShowMirrorHint(&owner);
}

// Script dialogs (text input, file input) are not available yet: scripts get "not available yet"
// from basic_anim and never create one.
void OpenTextInputDialog(QWidget&, CRefObject&) {}

void OpenFileInputDialog(QWidget&, CRefObject&) {}

void CloseScriptDialog(CRefObject&) {}
