// settings.txt in the user data folder: the user's choices, read once at start-up and written
// once at shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// A saved animation slot.
struct SettingsScript {
    int32_t age = 0;
    std::string path;  // UTF-8
};

struct SettingsRecord {
    bool tips_show = true;
    int32_t tip_index = 0;
    bool face_tracking = false;
    int32_t zoom_level = 1;  // stored as read; the user interface reduces it modulo 3
    bool show_face_location = false;
    bool noise_filter = false;
    bool solarize = false;
    bool inverse = false;
    bool edge_detection = false;
    bool auto_popup = true;
    bool first_run = true;
    bool debug_controls = false;
    std::vector<SettingsScript> scripts;  // in slot order
};

// The flag that the line "key = %d" of settings.txt holds (&SettingsRecord::solarize for
// "solarize"), or null when no line has that key or its value is a number.
bool SettingsRecord::*SettingsFlagOfKey(std::string_view key);

// The user data folder followed by "/settings.txt".
std::u16string GetSettingsFilePath();

// Reads settings.txt into the record. Each key is looked for once, in the written order, from
// where the previous one stopped: a missing or misplaced key keeps the record's value, and a line
// of any other text ends the scan of the keys after it. Scripts are appended to the record's
// list. A missing file leaves the record unchanged. A script path that does not fit 249 bytes is
// not read (the entry is dropped and ends the list) rather than cut.
void ReadSettings(SettingsRecord& record);

// Writes the record to settings.txt (ReplaceFileContent: through a temporary file renamed over the
// old one where it may be replaced, keeping its mode and symbolic links), so the previous
// settings survive any failure. Script entries whose path could not be read back (longer than 249
// bytes, or holding a double quote) are left out. Returns false (and changes nothing) when the
// file cannot be written, also when it cannot be opened for writing (read-only, mode 0).
bool WriteSettings(const SettingsRecord& record);

}  // namespace zorvik
