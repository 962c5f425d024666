/*
 * Turns autostart on or off by copying the installed desktop entry into the user's autostart
 * folder or deleting that copy; the file's presence is the only state.
 */
#include "common/startup_shortcut.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/text_convert.h"
#include "common/user_folders.h"

namespace zorvik {

std::string StartupShortcutPath() {
    return GetUserConfigHome() + "/autostart/zorvik.desktop";
}

bool IsStartupShortcutPresent() {
    std::error_code ignored;
    return std::filesystem::exists(StartupShortcutPath(), ignored);
}

bool SetStartupShortcut(bool on) {
    std::string target = StartupShortcutPath();
    if (!on) {
        // An entry that is already gone counts as success, so switching off twice returns true
        // both times.
        return unlink(target.c_str()) == 0 || errno == ENOENT;
    }
    std::optional<std::u16string> source = CalcApplicationPath(kDesktopEntryName);
    if (!source) {
        return false;
    }
    std::string entry;
    try {
        // The source is read in full before the target is touched, so a failed read leaves the old
        // entry in place.
        entry = ReadFileToStringW(*source);
    } catch (const CBadParam&) {
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
    return ReplaceFileContent(target, entry);
}

}  // namespace zorvik
