/*
 * Looks values up in INI files that play the part of registry hives. Every lookup opens the hive's
 * file and scans it from the start; no state is kept between calls, so an edit to the file is seen
 * by the next read. ReadRegistryValue does the scan and returns the text, and the string and
 * number readers call it and then judge that text by its form.
 */
#include "common/registry.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "common/user_folders.h"

namespace zorvik {

namespace {
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// Folds only A to Z, so the bytes of non-ASCII UTF-8 letters must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::string_view kDwordPrefix = "dword:";

bool IsDwordText(std::string_view text) {
    return text.size() >= kDwordPrefix.size() &&
           EqualsIgnoringCase(text.substr(0, kDwordPrefix.size()), kDwordPrefix);
}

std::optional<uint32_t> ParseNumber(std::string_view text) {
    int base = 0;  // decimal, or 0x hex
    if (IsDwordText(text)) {
        text.remove_prefix(kDwordPrefix.size());
        base = 16;
    }
    std::string digits(text);
    // strtoull would skip a leading space and accept a sign, so both are refused here, as is an
    // empty text such as a bare "dword:".
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(digits.c_str(), &end, base);
    // Trailing characters and values above 32 bits are refused: "12x" and "4294967296" both give
    // none, while "dword:000000ff" gives 255.
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}
}  // namespace

std::string RegistryHivePath(RegistryHive hive) {
    if (hive == RegistryHive::CurrentUser) {
        return GetUserConfigHome() + "/zorvik/registry.ini";
    }
    const char* machine = std::getenv("ZORVIK_MACHINE_REGISTRY");
    return machine && *machine ? machine : "/etc/zorvik/registry.ini";
}

std::optional<std::string> ReadRegistryValue(RegistryHive hive, std::string_view keyPath,
                                             std::string_view valueName) {
    std::ifstream file(RegistryHivePath(hive));
    std::optional<std::string> found;
    bool inKey = false;
    std::string line;
    while (std::getline(file, line)) {
        std::string_view text = Trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            continue;
        }
        if (text.front() == '[' && text.back() == ']') {
            // Each section line sets the flag anew, so a key split over several sections is read
            // as one.
            inKey = EqualsIgnoringCase(Trim(text.substr(1, text.size() - 2)), keyPath);
            continue;
        }
        // The first equals sign splits the line: "a=b=c" is the value "b=c" under the name a.
        size_t equals = text.find('=');
        if (!inKey || equals == std::string_view::npos) {
            continue;
        }
        if (EqualsIgnoringCase(Unquote(Trim(text.substr(0, equals))), valueName)) {
            // Trimming comes before unquoting, so blanks inside the quotes are kept.
            found = std::string(Unquote(Trim(text.substr(equals + 1))));  // the last one wins
        }
    }
    return found;
}

std::optional<std::string> ReadRegistryString(RegistryHive hive, std::string_view keyPath,
                                              std::string_view valueName) {
    std::optional<std::string> value = ReadRegistryValue(hive, keyPath, valueName);
    // Only the dword: form is refused; "5" or "0x10" is still returned as a string.
    if (value && IsDwordText(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ReadRegistryNumber(RegistryHive hive, std::string_view keyPath,
                                           std::string_view valueName) {
    std::optional<std::string> value = ReadRegistryValue(hive, keyPath, valueName);
    return value ? ParseNumber(*value) : std::nullopt;
}

}  // namespace zorvik
