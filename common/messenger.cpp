#include "common/messenger.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "common/registry.h"
#include "common/text_convert.h"

namespace {
constexpr size_t kMaxImageName = 249;
}

bool IsMessengerMirrorOn() {
    std::optional<uint32_t> mirror = ReadRegistryNumber(
        RegistryHive::CurrentUser, "Software\\Microsoft\\MSNMessenger\\Webcam", "mirrorimage");
    return !mirror || *mirror != 0;
}

std::u16string GetProcessImageName(uint32_t processId) {
    std::string link = "/proc/" + std::to_string(processId) + "/exe";
    char target[PATH_MAX];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        return {};
    }
    std::string path(target, static_cast<size_t>(length));
    std::u16string name = Utf8ToWide(path.substr(path.rfind('/') + 1));
    if (name.empty() || name.size() > kMaxImageName) {
        return {};
    }
    for (char16_t& c : name) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return name;
}

void MessengerCheck(uint32_t processId, MessagePoster post) {
    if (post && GetProcessImageName(processId).find(u"msnmsgr.exe") != std::u16string::npos &&
        IsMessengerMirrorOn()) {
        post(kMirrorHintMessage);
    }
}
