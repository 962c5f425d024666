// Whole-file reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

// The largest description file the programs read whole (script.cfg, skin.cfg, ...): far more than
// any real one holds.
inline constexpr size_t kReadFileLimit = size_t{1} << 20;

// The whole content of the file. Throws CBadParam "ERROR ReadFileToStringW() Can not open File."
// when it cannot be opened or read, when it is no regular file (a folder, a device such as
// /dev/zero, a fifo: never waited for), or when it holds more than `limit` bytes.
std::string ReadFileToStringW(std::u16string_view path, size_t limit = kReadFileLimit);

}  // namespace zorvik
