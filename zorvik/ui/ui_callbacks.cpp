#include "zorvik/ui/ui_callbacks.h"

#include "common/messenger.h"
#include "common/ref_object.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/messages.h"
#include "zorvik/ui/show_message.h"

namespace zorvik {

namespace {

void PostMessage(QEvent::Type type, std::uintptr_t wParam = 0) {
    PostToMainDialog(new CUserMessage(type, wParam));
}

void InstallFlash() {
    PostMessage(UM_INSTALL_FLASH);
}

void ShowMessage(const char* caption, const char* text) {
    if (CShowMessageEvent* message = CShowMessageEvent::Make(caption, text))
        PostToMainDialog(message);
}

// Action 1 opens the script's dialog, action 2 closes it.
void ScriptDialog(QEvent::Type openMessage, int action, CRefObject* dialog) {
    if (!dialog || (action != 1 && action != 2))
        return;
    PostToMainDialog(new CObjectMessage(action == 1 ? openMessage : UM_POSTED_CLOSE, *dialog));
}

void TextInput(int action, CRefObject* dialog) {
    ScriptDialog(UM_OPEN_TEXT_INPUT, action, dialog);
}

void FileInput(int action, CRefObject* dialog) {
    ScriptDialog(UM_OPEN_FILE_INPUT, action, dialog);
}

void PostMirrorHint(uint32_t message) {
    PostMessage(UserMessage(static_cast<int>(message - kWmUserNumber)));
}

}  // namespace

EngineCallbacks MainWindowEngineCallbacks() {
    EngineCallbacks callbacks;
    callbacks.installFlash = &InstallFlash;
    callbacks.showMessage = &ShowMessage;
    callbacks.textInput = &TextInput;
    callbacks.fileInput = &FileInput;
    return callbacks;
}

void OnCameraEvent(uint32_t code, uint32_t clientProcessId) {
    CMainDialog* dialog = TheMainDialog();
    if (code == kCameraEventStarted) {
        MessengerCheck(clientProcessId, &PostMirrorHint);
        if (dialog && dialog->AutoPopupShared())
            PostMessage(UM_SHOW_MAIN);
    } else if (code == kCameraEventStopped) {
        if (dialog && dialog->AutoPopupShared() && dialog->ShownShared()) {
            dialog->HideRequests().Request();
            PostMessage(UM_POSTED_CLOSE);
        }
    }
}

CObjectMessage::CObjectMessage(QEvent::Type type, CRefObject& object)
    : CUserMessage(type, reinterpret_cast<std::uintptr_t>(&object)) {
    object.AddRef();
}

CObjectMessage::~CObjectMessage() {
    Object().Release();
}

}  // namespace zorvik
