/*
 * Works out the user's paths from the environment anew on each call, with nothing cached. An XDG
 * variable comes first, then a default below HOME, then one below the home folder in the password
 * database.
 */
#include "common/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/text_convert.h"

namespace zorvik {

namespace {
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    // Backing store for the strings in `entry`: pw_dir points into it, so the path is copied into
    // the result before the buffer is freed.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // A user without an entry also gives 0, with `found` left null, hence the second test.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->pw_dir;
    }
    return "";
}

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
std::string XdgFolder(const char* variable, const char* defaultBelowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return value;
    }
    return HomeFolder() + defaultBelowHome;
}
}  // namespace

std::u16string GetUserDataFolder() {
    return Utf8ToWide(XdgFolder("XDG_DATA_HOME", "/.local/share") + "/zorvik");
}

std::u16string GetUserScriptsFolder() {
    return GetUserDataFolder() + u"/scripts";
}

std::string GetUserConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

void CreateUserFolders() {
    std::error_code ignored;
    std::filesystem::create_directories(WideToUtf8(GetUserDataFolder()), ignored);
    std::filesystem::create_directories(WideToUtf8(GetUserScriptsFolder()), ignored);
}

}  // namespace zorvik
