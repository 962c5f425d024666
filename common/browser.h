// Web pages and the help, opened in the user's default browser through xdg-open (started by
// LaunchProcess with the address as one argument, so no address can run a command).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// The command that opens an address (a web address or a file's path) in the browser.
std::vector<std::string> BrowserCommand(std::u16string_view address);

// Opens the address in the user's default browser. False when it cannot be started.
bool OpenUrl(std::u16string_view address);

// The help: the HTML page help/index.html in the application folder.
inline constexpr std::u16string_view kHelpPage = u"help/index.html";
// False when the page's path cannot be built, the page is missing or the browser cannot start.
bool OpenHelp();
// The help page's path, when it can be built; whether the page is there is not looked at.
std::optional<std::u16string> HelpPagePath();
// Whether a regular file lies at the path.
bool IsHelpPagePresent(std::u16string_view path);

}  // namespace zorvik
