// Web pages and the help, opened in the user's browser through xdg-open, for the commands of the
// user interface. A failure is not silent: when xdg-open cannot be started, or ends with a
// failure (no browser, nothing that opens the address), a message box tells so and gives the
// address, so that the user can open it by hand. The box comes when the failure is known; the
// program does not wait for xdg-open meanwhile.
#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace zorvik {

// The box belongs to `owner` while it exists, else to the main dialog.
void OpenAddress(QWidget* owner, const QString& address);
void OpenAddress(QWidget* owner, std::u16string_view address);
// The help page (help/index.html in the application folder); a missing page is told the same way.
void OpenHelpPage(QWidget* owner);

}  // namespace zorvik
