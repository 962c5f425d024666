// Writing a whole file safely: the content goes to a temporary file in the same folder, is flushed
// to disk and renamed over the target, so a crash or a full disk never leaves a half-written file
// and the previous one survives every failure.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// True when the file now holds the content (mode applied to a new file).
bool ReplaceFileContent(const std::string& path, std::string_view content, mode_t mode = 0644);
