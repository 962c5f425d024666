// The events through which the skin talks to the window it is drawn on.
#pragma once

#include <QEvent>

namespace zorvik {

// A button click: the counterpart of WM_COMMAND with the button's command id. Sent, not posted.
class CommandEvent : public QEvent {
public:
    explicit CommandEvent(int commandId) : QEvent(kCommandEventType), m_commandId(commandId) {}
    int CommandId() const { return m_commandId; }

    // Window messages below WM_USER have no QEvent::User + n slot of their own: WM_COMMAND
    // (0x111) lies far above the WM_USER + n range.
    static constexpr QEvent::Type kCommandEventType =
        static_cast<QEvent::Type>(QEvent::User + 0x4000 + 0x111);

private:
    int m_commandId;
};

}  // namespace zorvik
