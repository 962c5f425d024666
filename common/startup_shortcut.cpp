#include "common/startup_shortcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/text_convert.h"
#include "common/user_folders.h"

namespace {
// Writes the file through a temporary file in the same folder and a rename.
bool ReplaceFile(const std::string& target, const std::string& content) {
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok = fchmod(fd, 0644) == 0;
    size_t written = 0;
    while (ok && written < content.size()) {
        ssize_t count = write(fd, content.data() + written, content.size() - written);
        ok = count > 0;
        written += ok ? static_cast<size_t>(count) : 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
    }
    return ok;
}
}  // namespace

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
        return unlink(target.c_str()) == 0 || errno == ENOENT;
    }
    std::optional<std::u16string> source = CalcApplicationPath(kDesktopEntryName);
    if (!source) {
        return false;
    }
    std::string entry;
    try {
        entry = ReadFileToStringW(*source);
    } catch (const CBadParam&) {
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
    return ReplaceFile(target, entry);
}
