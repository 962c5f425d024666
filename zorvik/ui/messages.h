// Messages posted to the main dialog by other threads and windows. A message WM_USER + n is the
// Qt event type QEvent::User + n; its two parameters travel in a CUserMessage.
#pragma once

#include <QEvent>
#include <cstdint>

namespace zorvik {

inline constexpr unsigned kWmUserNumber = 0x0400;  // WM_USER

constexpr QEvent::Type UserMessage(int n) {
    return static_cast<QEvent::Type>(QEvent::User + n);
}

inline constexpr QEvent::Type UM_TRAY_NOTIFY = UserMessage(1);        // icon id / mouse message
inline constexpr QEvent::Type UM_SHOW_MAIN = UserMessage(100);        // bring to front and show
inline constexpr QEvent::Type UM_SET_ANIM_IMAGE = UserMessage(101);   // (state, button) / path
inline constexpr QEvent::Type UM_OPEN_TEXT_INPUT = UserMessage(102);  // text-input object
inline constexpr QEvent::Type UM_SCRIPTS_FOLDER_CHANGED = UserMessage(103);  // to the picker
inline constexpr QEvent::Type UM_OPEN_FILE_INPUT = UserMessage(105);         // file-input object
inline constexpr QEvent::Type UM_SHOW_MESSAGE = UserMessage(106);            // caption / text
inline constexpr QEvent::Type UM_RUN_ON_UI = UserMessage(107);               // CUiTask*
inline constexpr QEvent::Type UM_SHOW_MIRROR_HINT = UserMessage(108);
inline constexpr QEvent::Type UM_INSTALL_FLASH = UserMessage(109);

// A close request posted by another thread (WM_CLOSE); the dialog then closes as if close() had
// been called on it. Window messages below WM_USER sit above the WM_USER + n range.
inline constexpr QEvent::Type UM_POSTED_CLOSE =
    static_cast<QEvent::Type>(QEvent::User + 0x4000 + 0x10);

// Mouse messages carried by UM_TRAY_NOTIFY in lParam.
inline constexpr std::intptr_t kWmLButtonDown = 0x0201;
inline constexpr std::intptr_t kWmLButtonDblClk = 0x0203;
inline constexpr std::intptr_t kWmRButtonDown = 0x0204;
inline constexpr std::intptr_t kWmContextMenu = 0x007B;

class CRefObject;

// A posted message with its two parameters.
class CUserMessage : public QEvent {
public:
    CUserMessage(QEvent::Type type, std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
        : QEvent(type), m_wParam(wParam), m_lParam(lParam) {}
    std::uintptr_t WParam() const { return m_wParam; }
    std::intptr_t LParam() const { return m_lParam; }

private:
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// A message whose wParam is a reference-counted object (a script's dialog): the message holds a
// reference for as long as it exists, delivered or not.
class CObjectMessage : public CUserMessage {
public:
    CObjectMessage(QEvent::Type type, CRefObject& object);
    ~CObjectMessage() override;
    CRefObject& Object() const { return *reinterpret_cast<CRefObject*>(WParam()); }
};

}  // namespace zorvik
