// Writing a whole file so that nobody loses what it held (settings.txt, the picture-orientation
// store, the autostart entry), as COutputFile writes (common/output_file.h): through a temporary
// file, flushed to disk and renamed over the old one where that file may be replaced, keeping its
// mode and following a symbolic link to its target; in place where it may not (hard-linked,
// another user's, in a read-only folder); directly into a device. A file that cannot be opened
// for writing (read-only, mode 0, a folder, a fifo that nobody reads) is left exactly as it was.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zorvik {

// True when the file now holds the content; a new file gets `mode`.
bool ReplaceFileContent(const std::string& path, std::string_view content, mode_t mode = 0644);

}  // namespace zorvik
