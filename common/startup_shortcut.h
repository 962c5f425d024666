// Starting with the session: the XDG autostart entry $XDG_CONFIG_HOME/autostart/zorvik.desktop,
// a copy of the desktop entry installed in the application folder (appdir/zorvik.desktop).
#pragma once

#include <string>

namespace zorvik {

inline constexpr char16_t kDesktopEntryName[] = u"zorvik.desktop";

std::string StartupShortcutPath();
bool IsStartupShortcutPresent();
// On: copies the installed desktop entry to the autostart folder (replacing an existing entry);
// off: deletes the autostart entry. Returns false on failure (which callers may ignore).
bool SetStartupShortcut(bool on);

}  // namespace zorvik
