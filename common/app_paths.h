// The application folder ("appdir" of the local machine hive) and paths below it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The size of the path buffers the programs use, in characters with the terminator.
inline constexpr size_t kPathChars = 250;

// Reads "appdir" into the buffer (at most `size` characters including the terminator). Returns
// 0, or an errno value: ENOENT when the value is missing or empty, EINVAL when it is a number,
// ENAMETOOLONG when it does not fit. On failure the buffer holds the empty text.
int ReadAppDir(char16_t* buffer, size_t size);

// appdir + "/" + name into the buffer; 0 on success, else an errno value (the result never gets
// cut: a path that does not fit is an error and the buffer holds the empty text).
int CalcApplicationPath(char16_t* buffer, size_t size, std::u16string_view name);
// The same into a string of at most size - 1 characters; none on failure.
std::optional<std::u16string> CalcApplicationPath(std::u16string_view name,
                                                  size_t size = kPathChars);

}  // namespace zorvik
