/*
 * Carries calls from the engine, the scripts and the camera device over to the main dialog as
 * posted messages, so the window work is done when the dialog handles them and not inside the
 * caller. The engine gets its functions as a filled EngineCallbacks record, while camera events
 * come in through OnCameraEvent.
 */
#include "zorvik/ui/ui_callbacks.h"

#include "common/messenger.h"
#include "common/ref_object.h"
#include "zorvik/flash/ruffle_host.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/messages.h"
#include "zorvik/ui/show_message.h"

namespace zorvik {

namespace {

void InstallFlash() {
    PostToMainDialog(um::InstallFlash{});
}

void PostShowMessage(const char* caption, const char* text) {
    // When no message can be made from the two texts, nothing is posted.
    if (std::optional<um::ShowMessage> message = MakeShowMessage(caption, text))
        PostToMainDialog(std::move(*message));
}

// Action 1 opens the script's dialog, action 2 closes it; the message holds a reference to the
// dialog object until it is handled or dropped.
template <typename OpenMessage>
void ScriptDialog(int action, CRefObject* dialog) {
    // A null dialog is ignored, and so is an action other than 1 or 2.
    if (!dialog)
        return;
    if (action == 1)
        PostToMainDialog(OpenMessage{CRefPtr<CRefObject>(dialog)});
    else if (action == 2)
        PostToMainDialog(um::CloseScriptDialog{CRefPtr<CRefObject>(dialog)});
}

void TextInput(int action, CRefObject* dialog) {
    ScriptDialog<um::OpenTextInput>(action, dialog);
}

void FileInput(int action, CRefObject* dialog) {
    ScriptDialog<um::OpenFileInput>(action, dialog);
}

}  // namespace

EngineCallbacks MainWindowEngineCallbacks() {
    EngineCallbacks callbacks;
    callbacks.installFlash = &InstallFlash;
    callbacks.makeMovieHost = &MakeRuffleHost;
    callbacks.showMessage = &PostShowMessage;
    callbacks.textInput = &TextInput;
    callbacks.fileInput = &FileInput;
    return callbacks;
}

void OnCameraEvent(uint32_t code, uint32_t clientProcessId) {
    CMainDialog* dialog = TheMainDialog();
    if (code == kCameraEventStarted) {
        // The messenger check runs whether or not the automatic pop-up is on, and even without a
        // main dialog.
        MessengerCheck(clientProcessId, [] { PostToMainDialog(um::ShowMirrorHint{}); });
        if (dialog && dialog->AutoPopupShared())
            PostToMainDialog(um::ShowMain{});
    } else if (code == kCameraEventStopped) {
        if (dialog && dialog->AutoPopupShared() && dialog->ShownShared()) {
            // The request is recorded before the close message is posted, because
            // CUserInterface::OnClose asks HideRequests() whether to hide the window or end the
            // program.
            dialog->HideRequests().Request();
            PostToMainDialog(um::Close{});
        }
    }
}

}  // namespace zorvik
