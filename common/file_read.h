// Whole-file reading.
#pragma once

#include <string>
#include <string_view>

// The whole content of the file. Throws CBadParam "ERROR ReadFileToStringW() Can not open File."
// when it cannot be opened (or read).
std::string ReadFileToStringW(std::u16string_view path);
