#include "installer/delete_program_files.h"

#include <system_error>

#include "common/app_paths.h"

namespace zorvik {

namespace fs = std::filesystem;

namespace {

// Removes one entry of the application folder without following a link: a link goes as a
// link, a folder with everything in it (links inside it go as links too).
void RemoveEntry(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
        return;
    }
    if (fs::is_directory(status)) {
        fs::remove_all(path, error);
    } else {
        fs::remove(path, error);
    }
}

}  // namespace

void DeleteProgramFilesIn(const fs::path& applicationFolder) {
    std::error_code error;
    if (!applicationFolder.is_absolute()) {
        return;
    }
    // The folder as it really is, so that no step can reach outside it.
    const fs::path folder = fs::canonical(applicationFolder, error);
    if (error || !fs::is_directory(folder, error) || folder == folder.root_path()) {
        return;
    }
    const fs::path backup = folder / "old_scripts_backup";
    RemoveEntry(backup);
    fs::rename(folder / "scripts", backup, error);
    for (const char* name : {"modules", "skins", "art", "velmorad"}) {
        RemoveEntry(folder / name);
    }
}

void DeleteProgramFiles() {
    char16_t recorded[kPathChars] = {};
    if (ReadAppDir(recorded, kPathChars) != 0) {
        return;
    }
    DeleteProgramFilesIn(fs::path(std::u16string(recorded)));
}

}  // namespace zorvik
