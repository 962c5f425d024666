// UM_SHOW_MESSAGE: a message box for another thread. Caption and text are each a string id of
// the resource library (a value below 0xFFFF where a text is expected) or a copy of the caller's
// text, which the message owns.
#pragma once

#include <QString>
#include <optional>

#include "zorvik/ui/messages.h"

class QWidget;

namespace zorvik {

// The message for the engine's show-message callback: each argument is a string id or UTF-8
// text, which is copied. Empty when a copy cannot be made (nothing is kept then).
std::optional<um::ShowMessage> MakeShowMessage(const char* caption, const char* text);

// A string id's text (at most 249 characters), or the text itself.
QString TextOf(const um::MessageText& text);

// The box: warning icon, OK, owned by `owner`.
void ShowMessageBox(QWidget& owner, const um::ShowMessage& message);

}  // namespace zorvik
