/*
 * Locates, reads and writes the small per-script settings files. Lookup is a plain text search,
 * not a line parser: ConfigInteger asks AfterConfigKey for the text behind a key's colon and
 * converts the number at its start. Absent values and unreadable files come back as nullopt, so
 * callers can keep their defaults.
 */
#include "zorvik/script/script_dialog_config.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>

#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/user_folders.h"

namespace zorvik {

std::optional<QString> ScriptConfigPath(const QString& scriptName, const QString& fileName) {
    if (scriptName.isEmpty() || scriptName == QLatin1String(".") ||
        scriptName == QLatin1String("..") || scriptName.contains(QLatin1Char('/')) ||
        scriptName.contains(QChar(0))) {
        return std::nullopt;
    }
    return QString::fromStdU16String(GetUserScriptsFolder()) + QLatin1Char('/') + scriptName +
           QLatin1Char('/') + fileName;
}

std::optional<std::string_view> AfterConfigKey(std::string_view file, std::string_view key) {
    const size_t at = file.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // For "xpos: 12;" and the key "xpos" the colon is at 4 and the rest is " 12;". A colon right
    // at the match is refused, as "%[^:]" needs at least one character before it.
    const size_t colon = file.find(':', at);
    if (colon == std::string_view::npos || colon == at) {
        return std::nullopt;
    }
    return file.substr(colon + 1);
}

std::optional<int> ConfigInteger(std::string_view file, std::string_view key) {
    const auto value = AfterConfigKey(file, key);
    if (!value) {
        return std::nullopt;
    }
    // from_chars skips no white space and takes no leading plus sign, while scanf accepts both, so
    // they are stripped by hand.
    const size_t start = value->find_first_not_of(" \t\r\n\v\f");
    std::string_view digits = start == std::string_view::npos ? "" : value->substr(start);
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Parsing stops at the first character that is no digit, so the ";" is harmless. A number
    // beyond int, such as 3000000000, reports an error and counts as absent.
    if (error != std::errc() || end == digits.data()) {
        return std::nullopt;
    }
    return number;
}

void AddConfigInteger(std::string& out, const char* key, long long value) {
    out += key;
    out += ": ";
    out += std::to_string(value);
    out += ";\n";
}

std::optional<std::string> ReadScriptConfig(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());  // a failure shows when the file is written
    try {
        return ReadFileToStringW(path.toStdU16String());
    } catch (const CBadParam&) {
        return std::nullopt;
    }
}

bool WriteScriptConfig(const std::optional<QString>& path, std::string_view content) {
    if (!path) {
        return false;
    }
    QDir().mkpath(QFileInfo(*path).path());
    return ReplaceFileContent(path->toStdString(), content);
}

}  // namespace zorvik
