// The main dialog's commands (skin buttons and tray menu) and the messages of other threads.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/app_paths.h"
#include "common/launch.h"
#include "common/startup_shortcut.h"
#include "common/text_convert.h"
#include "common/web_pages.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/dialogs/other_dialogs.h"
#include "zorvik/ui/dialogs_hook.h"
#include "zorvik/ui/message_box.h"
#include "zorvik/ui/open_address.h"
#include "zorvik/ui/show_message.h"
#include "zorvik/ui/skin/skin.h"
#include "zorvik/ui/user_interface.h"

namespace zorvik {

namespace {

// A program of the application folder, started without waiting; nothing happens when its path
// cannot be built.
void LaunchApplicationProgram(std::u16string_view name, std::vector<std::string> arguments) {
    const std::optional<std::u16string> path = CalcApplicationPath(name);
    if (!path)
        return;
    // The program's own path goes in front of the caller's arguments: the installer call ends up
    // as its full path followed by "-qz_install_flash", and an empty list becomes the path alone.
    arguments.insert(arguments.begin(), WideToUtf8(*path));
    LaunchProcess(arguments);
}

// One handler per kind of message, for std::visit.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

// std::visit picks the handler by the type the message holds. There is no catch-all handler, so a
// new kind of message needs its own line here or the call does not compile. A tray notification
// uses m_tray directly, so the tray icon must exist by then.
void CUserInterface::RunMessage(MainDialogMessage& message) {
    std::visit(Overloaded{
                   [this](const um::TrayNotify& notify) { m_tray->HandleNotify(notify.reason); },
                   [this](const um::ShowMain&) { ShowMain(); },
                   [this](const um::ShowMessage& box) { ShowMessageBox(m_dialog, box); },
                   [](const um::InstallFlash&) {
                       LaunchApplicationProgram(u"Zorvik.Installer", {"-qz_install_flash"});
                   },
                   [this](um::OpenTextInput& open) {
                       // The dialog is moved out of the caller's message, which is why the message
                       // comes in as non-const. One message must not be run twice, as its dialog
                       // has already been handed on.
                       OpenTextInputDialog(m_dialog, std::move(open.dialog));
                   },
                   [this](um::OpenFileInput& open) {
                       OpenFileInputDialog(m_dialog, std::move(open.dialog));
                   },
                   [](um::CloseScriptDialog& close) { CloseScriptDialog(std::move(close.dialog)); },
                   [this](const um::Close&) { m_dialog.close(); },
                   [this](const um::ShowMirrorHint&) { ShowMirrorHint(&m_dialog); },
               },
               message);
}

void CUserInterface::RunCommand(int commandId) {
    // The six animation buttons have consecutive ids and are told apart by their offset:
    // kCmdAnimButton0 + 2 gives button 2, and the last one is 5. The skin is passed as a function,
    // so it is looked up when the slot controller asks for it, not here.
    if (commandId >= kCmdAnimButton0 && commandId < kCmdAnimButton0 + 6)
        return m_slots.OnAnimButton(
            m_dialog, [this] { return m_dialog.Skin(); }, commandId - kCmdAnimButton0);
    switch (commandId) {
        case kCmdClose:
            // The request has to come first, because close() delivers the close event before it
            // returns. The um::Close message calls close() without such a request.
            m_dialog.HideRequests().Request();
            m_dialog.close();
            break;
        case kCmdRedPage:
        case kCmdGreenPage:
        case kCmdBluePage:
            // The page is identified by its command id, the same kind of value m_page starts with
            // (kCmdRedPage).
            SetPage(commandId);
            break;
        case kCmdAbout:
            ShowAbout(&m_dialog);
            break;
        case kCmdHelp:
        case kCmdHelpFile:
            OpenHelpPage(&m_dialog);
            break;
        case kCmdShow:
            ShowMain();
            // Tips follow this command only, not the um::ShowMain message. A result other than 1
            // clears tips_show, and from then on the command just shows the window.
            if (m_settings.tips_show)
                m_settings.tips_show = ShowTips(&m_dialog, m_settings.tip_index) == 1;
            break;
        case kCmdExit:
            // Exit does not go through m_dialog.close() here: the skin is released first, then the
            // loop is told to end.
            ReleaseSkin();
            EndLoop();
            break;
        case kCmdAutoPopup:
            ToggleAutoPopup();
            break;
        case kCmdStartWithSession:
            ToggleStartWithSession();
            break;
        case kCmdUpdatePage:
            OpenAddress(&m_dialog, UpdatePageUrl());
            break;
        case kCmdMoreAnimations:
            OpenAddress(&m_dialog, MoreAnimationsPageUrl());
            break;
        case kCmdPackCreator:
            LaunchApplicationProgram(u"swf2zorvik", {});
            break;
        default:
            break;
    }
}

bool CUserInterface::Confirm(unsigned textId) {
    // exec() returns only when the question has been answered. Only Ok counts as consent; any
    // other way out of the box is a no, and the callers then change nothing.
    CMessageBox box(QMessageBox::Warning, LoadString(kQuestionCaption), LoadString(textId),
                    QMessageBox::Ok | QMessageBox::Cancel, &m_dialog);
    // The question answers a command of the tray menu: it opens by the tray icon.
    box.SetAnchor(m_tray->IconGeometry());
    return box.exec() == QMessageBox::Ok;
}

// The tray's tick is taken as the current state, so the setting, the dialog's shared flag and the
// tick are changed together. Only switching off asks first: ticked and Cancel leaves all three as
// they were, while unticked goes straight to on.
void CUserInterface::ToggleAutoPopup() {
    const bool ticked = m_tray->IsCommandChecked(kCmdAutoPopup);
    if (ticked && !Confirm(kAutoPopupQuestion))
        return;
    m_settings.auto_popup = !ticked;
    m_dialog.SetAutoPopupShared(m_settings.auto_popup);
    m_tray->SetCommandChecked(kCmdAutoPopup, !ticked);
}

// Works like ToggleAutoPopup, with the question only on switching off, but the choice goes into
// the startup shortcut and m_startWithSession, not into m_settings.
void CUserInterface::ToggleStartWithSession() {
    const bool ticked = m_tray->IsCommandChecked(kCmdStartWithSession);
    if (ticked && !Confirm(kStartWithSessionQuestion))
        return;
    SetStartupShortcut(!ticked);
    m_startWithSession = !ticked;
    m_tray->SetCommandChecked(kCmdStartWithSession, !ticked);
}

}  // namespace zorvik
