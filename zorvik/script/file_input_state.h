// What a script's file-input dialog holds: the recent files (the current one first), whether the
// user chose one since the script last looked, the stretch and slide-show switches, the two step
// counters and the window's last position; and how it is kept per script in `.file_input.cfg` of
// the script's folder in the user scripts folder.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zorvik {

inline constexpr qsizetype kRecentFileLimit = 15;

struct FileInputState {
    QStringList recentFiles;  // most recent first
    bool newFile = false;     // a choice since the script last read the dialog
    bool stretch = false;
    bool slideshow = false;
    int32_t stepA = 0;      // the arrow control's counter
    int32_t stepB = 0;      // the step buttons' counter
    int left = 0, top = 0;  // the window's last screen position; 0, 0 when none is known

    // The user's choice: ignored when empty; else it moves to the front (an equal entry goes),
    // the list keeps at most kRecentFileLimit entries, and newFile is set.
    void SetFileName(const QString& name);
    QString CurrentFile() const { return recentFiles.isEmpty() ? QString() : recentFiles.front(); }
    // newFile as it was, cleared: 1 once per new choice.
    bool TakeNewFile() { return std::exchange(newFile, false); }
};

// Applies a `.file_input.cfg` content: "xpos", "ypos", "stretch" and "slideshow" wherever they
// stand (a missing one leaves its setting), and with `keepFiles` every line after the fourth line
// break as a recent file, in file order (a last line without a break counts, an empty last piece
// does not).
void ApplyFileInputConfig(std::string_view file, bool keepFiles, FileInputState& state);
// The `.file_input.cfg` content: the four entries, then with `keepFiles` one line per recent file.
std::string FileInputConfigText(const FileInputState& state, bool keepFiles);

// Reads the script's `.file_input.cfg` into `state` (nothing happens when it cannot be read).
void LoadFileInputConfig(const QString& scriptName, bool keepFiles, FileInputState& state);
// Writes it, replacing the old one whole. Throws CBadParam
// "ERROR CFileInput::CloseWindow() Can not open File." when it cannot be written (or the script
// name is no plain folder name).
void SaveFileInputConfig(const QString& scriptName, bool keepFiles, const FileInputState& state);

}  // namespace zorvik
