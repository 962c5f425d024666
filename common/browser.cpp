#include "common/browser.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/launch.h"
#include "common/text_convert.h"

bool OpenUrl(std::u16string_view address) {
    if (address.empty()) {
        return false;
    }
    return LaunchProcess(std::vector<std::string>{"xdg-open", WideToUtf8(address)});
}

bool OpenHelp() {
    std::optional<std::u16string> page = CalcApplicationPath(kHelpPage);
    if (!page) {
        return false;
    }
    std::string path = WideToUtf8(*page);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return LaunchProcess(std::vector<std::string>{"xdg-open", path});
}
