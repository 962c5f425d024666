// Conversions between wide (UTF-16) and narrow (UTF-8) text, of any length. Malformed input
// (a lone surrogate, a broken UTF-8 sequence) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace zorvik {

std::string WideToUtf8(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);

}  // namespace zorvik
