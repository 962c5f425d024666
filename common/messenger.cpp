/*
 * Tells whether a process that takes camera frames is a video-call program with a mirrored
 * self-view, and runs a callback if so. MessengerCheck drives the rest: it turns the process id
 * into an executable name through /proc, looks that name up in the configured list, and asks for
 * the mirror switch only after a match. Both sides pass through ToLower, so plain equality is
 * enough. No result is kept between checks.
 */
#include "common/messenger.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "common/registry.h"
#include "common/text_convert.h"

namespace zorvik {

namespace {
constexpr size_t kMaxImageName = 249;

// Changes ASCII letters only; other characters, such as accented capitals, stay as they are.
void ToLower(std::u16string& text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
}

std::u16string_view Trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}
}  // namespace

bool IsMessengerMirrorOn() {
    std::optional<uint32_t> mirror = ReadRegistryNumber(
        RegistryHive::CurrentUser, "Software\\Microsoft\\MSNMessenger\\Webcam", "mirrorimage");
    return !mirror || *mirror != 0;
}

std::u16string GetProcessImageName(uint32_t processId) {
    std::string link = "/proc/" + std::to_string(processId) + "/exe";
    char target[PATH_MAX];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminator and cuts a long target silently, so a length that fills the
    // buffer counts as a failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        return {};
    }
    std::string path(target, static_cast<size_t>(length));
    std::u16string name = Utf8ToWide(path.substr(path.rfind('/') + 1));
    if (name.empty() || name.size() > kMaxImageName) {
        return {};
    }
    ToLower(name);
    return name;
}

std::vector<std::u16string> MirroredVideoCallPrograms() {
    std::optional<std::string> value =
        ReadRegistryString(RegistryHive::CurrentUser, kZorvikKey, kMirroredVideoCallProgramsValue);
    if (!value) {
        value = ReadRegistryString(RegistryHive::LocalMachine, kZorvikKey,
                                   kMirroredVideoCallProgramsValue);
    }
    const std::u16string list = Utf8ToWide(value ? *value : kDefaultMirroredVideoCallPrograms);
    std::vector<std::u16string> names;
    // For "a; b" the passes start at 0 and 2, and the next start, 5, exceeds the size 4 and ends
    // the loop. Without a further ";" find gives npos, which min clamps to the size.
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(u';', start), list.size());
        std::u16string name(Trimmed(std::u16string_view(list).substr(start, end - start)));
        if (!name.empty()) {
            ToLower(name);
            names.push_back(std::move(name));
        }
        start = end + 1;
    }
    return names;
}

void MessengerCheck(uint32_t processId, const std::function<void()>& showMirrorHint) {
    if (!showMirrorHint) {
        return;
    }
    const std::u16string image = GetProcessImageName(processId);
    if (image.empty()) {
        return;
    }
    const std::vector<std::u16string> programs = MirroredVideoCallPrograms();
    if (std::find(programs.begin(), programs.end(), image) != programs.end() &&
        IsMessengerMirrorOn()) {
        showMirrorHint();
    }
}

}  // namespace zorvik
