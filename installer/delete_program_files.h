// -qz_delete: removes the program's folders from the application folder recorded in the
// registry ("appdir"), in this order: delete "old_scripts_backup", rename "scripts" to
// "old_scripts_backup", delete "modules", "skins", "art" and the video driver stand-in
// "velmorad". A step that fails (a missing folder) does not stop the next ones.
//
// Only these names directly inside the recorded folder are touched: a symbolic link among them
// is removed as a link, and nothing is followed through a link out of the folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace zorvik {

// The steps on the application folder the registry records; nothing when it is not recorded
// or is no absolute path of an existing folder other than the root.
void DeleteProgramFiles();

// The same steps on a given application folder.
void DeleteProgramFilesIn(const std::filesystem::path& applicationFolder);

}  // namespace zorvik
