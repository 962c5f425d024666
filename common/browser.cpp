/*
 * Builds the xdg-open command for an address or a file path and hands it to LaunchProcess. The
 * help takes the same way, but only once its page is found in the application folder.
 */
#include "common/browser.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/launch.h"
#include "common/text_convert.h"

namespace zorvik {

std::vector<std::string> BrowserCommand(std::u16string_view address) {
    return {"xdg-open", WideToUtf8(address)};
}

bool OpenUrl(std::u16string_view address) {
    if (address.empty()) {
        return false;
    }
    return LaunchProcess(BrowserCommand(address));
}

std::optional<std::u16string> HelpPagePath() {
    return CalcApplicationPath(kHelpPage);
}

bool IsHelpPagePresent(std::u16string_view path) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts, a folder does not.
    return stat(WideToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool OpenHelp() {
    std::optional<std::u16string> page = HelpPagePath();
    if (!page || !IsHelpPagePresent(*page)) {
        return false;
    }
    return LaunchProcess(BrowserCommand(*page));
}

}  // namespace zorvik
