/*
 * Converts the settings record to and from a text file of one setting per line. One table of keys
 * and member pointers drives both directions: FormatSettings prints its rows in order, and
 * ReadSettings scans for them with the same formats in the same order. Scripts follow the scalars
 * and debug_controls comes last, so the steps of the two functions have to stay matched. Reading
 * starts from the record's present values, which remain where a line does not match.
 */
#include "common/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/file_replace.h"
#include "common/text_convert.h"
#include "common/user_folders.h"

namespace zorvik {

namespace {
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The longest script path the read buffer (250 bytes with its terminator) takes.
constexpr size_t kMaxScriptPath = 249;

// The scalar settings in file order: each is the line "key = %d" (reading and writing alike).
struct ScalarLine {
    // Each row sets exactly one of number and flag; the other is null, and the code chooses by
    // testing number.
    std::string_view key;
    int SettingsRecord::*number;
    bool SettingsRecord::*flag;
};
constexpr ScalarLine kScalarLines[] = {
    {"tips_show", nullptr, &SettingsRecord::tips_show},
    {"tip_index", &SettingsRecord::tip_index, nullptr},
    {"face_tracking", nullptr, &SettingsRecord::face_tracking},
    {"zoom_level", &SettingsRecord::zoom_level, nullptr},
    {"show_face_location", nullptr, &SettingsRecord::show_face_location},
    {"noise_filter", nullptr, &SettingsRecord::noise_filter},
    {"solarize", nullptr, &SettingsRecord::solarize},
    {"inverse", nullptr, &SettingsRecord::inverse},
    {"edge_detection", nullptr, &SettingsRecord::edge_detection},
    {"auto_popup", nullptr, &SettingsRecord::auto_popup},
    {"first_run", nullptr, &SettingsRecord::first_run},
};
constexpr size_t kScalarCount = std::size(kScalarLines);
const char* const kScriptWriteFormat = "script = (%d, \"%s\")\n";
// %n after the closing quote tells a complete line from a path cut at the buffer's end.
const char* const kScriptReadFormat = "script = (%d, \"%249[^\"]\")%n\n";
const char* const kDebugControlsFormat = "debug_controls = %d\n";

// For fscanf a blank in the format matches any run of whitespace, even none, so "zoom_level=2" is
// read too.
std::string LineFormat(const ScalarLine& line) {
    return std::string(line.key) + " = %d\n";
}

int ScalarValue(const SettingsRecord& record, const ScalarLine& line) {
    return line.number ? record.*line.number : (record.*line.flag ? 1 : 0);
}

void StoreScalar(SettingsRecord& record, const ScalarLine& line, int value) {
    if (line.number) {
        record.*line.number = value;
    } else {
        record.*line.flag = value != 0;
    }
}

void ReadScripts(FILE* file, SettingsRecord& record) {
    for (;;) {
        int age = 0;
        char path[kMaxScriptPath + 1] = {};
        int lineEnd = -1;
        int assigned = std::fscanf(file, kScriptReadFormat, &age, path, &lineEnd);
        // Zero or EOF means that the next text is not a script line. A mismatch at its first
        // character leaves that character unread, so debug_controls can still be matched
        // afterwards.
        if (assigned < 1) {
            return;
        }
        // A path of 250 bytes fills the buffer with 249 and then meets no closing quote, so %n is
        // not reached and lineEnd stays -1. With exactly 249 bytes the quote matches and the entry
        // is kept.
        bool pathCut = assigned == 2 && lineEnd < 0 && std::strlen(path) == kMaxScriptPath;
        if (pathCut) {
            return;
        }
        record.scripts.push_back({age, path});
    }
}

// A quote would end the path early when it is scanned, and a zero byte would cut it at c_str().
bool CanBeReadBack(const SettingsScript& script) {
    return script.path.size() <= kMaxScriptPath && script.path.find('"') == std::string::npos &&
           script.path.find('\0') == std::string::npos;
}

// One line printed with its format (at most one number and one path of kMaxScriptPath bytes).
template <typename... Values>
void AppendLine(std::string& text, const char* format, Values... values) {
    // The longest script line has 276 characters (11 for the age, 249 for the path, 16 for the
    // rest), which fits in these 313 bytes.
    char line[kMaxScriptPath + 64];
    int length = std::snprintf(line, sizeof line, format, values...);
    // snprintf returns the length it wanted, or a negative value on error; the clamp keeps append
    // inside the buffer.
    text.append(line, static_cast<size_t>(std::clamp(length, 0, int(sizeof line) - 1)));
}

std::string FormatSettings(const SettingsRecord& record) {
    std::string text;
    for (const ScalarLine& line : kScalarLines) {
        AppendLine(text, LineFormat(line).c_str(), ScalarValue(record, line));
    }
    for (const SettingsScript& script : record.scripts) {
        if (CanBeReadBack(script)) {
            AppendLine(text, kScriptWriteFormat, script.age, script.path.c_str());
        }
    }
    // Written only when on; on reading, a missing line leaves the caller's value, which is false
    // by default.
    if (record.debug_controls) {
        AppendLine(text, kDebugControlsFormat, 1);
    }
    return text;
}
}  // namespace

bool SettingsRecord::*SettingsFlagOfKey(std::string_view key) {
    for (const ScalarLine& line : kScalarLines) {
        if (line.key == key) {
            return line.flag;
        }
    }
    return nullptr;
}

std::u16string GetSettingsFilePath() {
    return GetUserDataFolder() + u"/settings.txt";
}

void ReadSettings(SettingsRecord& record) {
    FilePtr file(std::fopen(WideToUtf8(GetSettingsFilePath()).c_str(), "r"));
    if (!file) {
        return;
    }
    int values[kScalarCount];
    for (size_t i = 0; i < kScalarCount; ++i) {
        // fscanf assigns nothing when the line does not match, so the value loaded here is the one
        // stored back.
        values[i] = ScalarValue(record, kScalarLines[i]);
        std::fscanf(file.get(), LineFormat(kScalarLines[i]).c_str(), &values[i]);
    }
    ReadScripts(file.get(), record);
    int debugControls = record.debug_controls ? 1 : 0;
    std::fscanf(file.get(), kDebugControlsFormat, &debugControls);

    for (size_t i = 0; i < kScalarCount; ++i) {
        StoreScalar(record, kScalarLines[i], values[i]);
    }
    record.debug_controls = debugControls != 0;
}

bool WriteSettings(const SettingsRecord& record) {
    return ReplaceFileContent(WideToUtf8(GetSettingsFilePath()), FormatSettings(record));
}

}  // namespace zorvik
