// What the script dialogs' settings files (.text_input.cfg, .file_input.cfg) share: where they lie
// and how their "key: number;" entries are written and read.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The file `fileName` in the script's own folder of the user scripts folder; none for a script
// name that is no plain folder name (empty, ".", "..", with a slash), which could lead out of it.
std::optional<QString> ScriptConfigPath(const QString& scriptName, const QString& fileName);

// After the first occurrence of `key` anywhere in the file: the rest behind the first ':' that
// follows it.
std::optional<std::string_view> AfterConfigKey(std::string_view file, std::string_view key);
// "key: number" as scanf's "%[^:]: %d" reads it at the key's first occurrence, limited to the
// range of an int; none when the key is missing or no number follows.
std::optional<int> ConfigInteger(std::string_view file, std::string_view key);
// Appends "key: value;\n".
void AddConfigInteger(std::string& out, const char* key, long long value);

// The file's content; none when it cannot be read (missing, a folder, too large). The script's
// folder is made first when it is missing.
std::optional<std::string> ReadScriptConfig(const QString& path);
// Replaces the file whole (through a temporary file), making the script's folder when missing;
// false when it cannot be written.
bool WriteScriptConfig(const std::optional<QString>& path, std::string_view content);

}  // namespace zorvik
