// The user's own folders: the data folder ($XDG_DATA_HOME/zorvik, by default
// ~/.local/share/zorvik) with settings.txt and the user scripts folder in it, and the
// configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
#pragma once

#include <string>

namespace zorvik {

std::u16string GetUserDataFolder();
// The user data folder followed by "/scripts".
std::u16string GetUserScriptsFolder();
// Creates the user data folder (with any missing parents), then the user scripts folder; every
// failure is ignored.
void CreateUserFolders();

// $XDG_CONFIG_HOME, by default ~/.config (UTF-8 path).
std::string GetUserConfigHome();

}  // namespace zorvik
