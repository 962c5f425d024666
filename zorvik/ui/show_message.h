// UM_SHOW_MESSAGE: a message box for another thread. Caption and text are each a string id of
// the resource library (a value below 0xFFFF) or a copy of the caller's text that the message
// owns and frees, whether it is shown or dropped.
#pragma once

#include <QString>
#include <cstdint>

#include "zorvik/ui/messages.h"

class QWidget;

namespace zorvik {

class CShowMessageEvent : public CUserMessage {
public:
    // Each argument is a string id or UTF-8 text, which is copied. Null when a copy cannot be
    // made (nothing is kept then).
    static CShowMessageEvent* Make(const char* caption, const char* text);
    ~CShowMessageEvent() override;

    QString Caption() const { return TextOf(WParam()); }
    QString Text() const { return TextOf(static_cast<std::uintptr_t>(LParam())); }
    // The heap copies the message owns (0, 1 or 2).
    int OwnedCopies() const;

    // A string id's text (at most 249 characters), or the text itself.
    static QString TextOf(std::uintptr_t value);

private:
    CShowMessageEvent(std::uintptr_t caption, std::uintptr_t text);
};

// The box: warning icon, OK, owned by `owner`.
void ShowMessageBox(QWidget& owner, const CShowMessageEvent& message);

}  // namespace zorvik
