// Web pages and the help, opened in the user's default browser through xdg-open (started by
// LaunchProcess with the address as one argument, so no address can run a command).
#pragma once

#include <string_view>

// Opens the address in the user's default browser. False when it cannot be started.
bool OpenUrl(std::u16string_view address);

// The help: the HTML page help/index.html in the application folder.
inline constexpr std::u16string_view kHelpPage = u"help/index.html";
// False when the page's path cannot be built, the page is missing or the browser cannot start.
bool OpenHelp();
