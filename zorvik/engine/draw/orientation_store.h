// The picture-orientation store: one file, "picture_orientation.db" in the user data folder, whose
// content (normally a pickled map of the scripts' picture orientations) the program never reads.
#pragma once

#include <optional>
#include <string>

namespace zorvik {

std::string PictureOrientationPath(const std::string& userDataFolder);

// The stored text up to its first zero byte, or nothing when no store can be read.
std::optional<std::string> get_pic_orientation_pickle(const std::string& userDataFolder);

// Replaces the store with `data` (through a temporary file and a rename, so a reader never sees a
// half-written store). Returns false, storing nothing, when the file cannot be written.
bool set_pic_orientation_pickle(const std::string& userDataFolder, const std::string& data);

}  // namespace zorvik
