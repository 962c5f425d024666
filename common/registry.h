// The registry stand-in: read-only values in INI files. The "local machine" hive is the file named
// by $ZORVIK_MACHINE_REGISTRY, else /etc/zorvik/registry.ini; the "current user" hive is
// $XDG_CONFIG_HOME/zorvik/registry.ini. A section is a key path with backslashes
// ([SOFTWARE\Quenlo\Zorvik]); an entry "name=value" is a value, "@" the key's default value. Key
// paths and value names compare ignoring ASCII case; a value may be wrapped in double quotes;
// lines starting with ';' or '#' are comments. Values are UTF-8 text; a 32-bit number is written
// in decimal, as 0x hex, or as dword:xxxxxxxx.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

enum class RegistryHive { LocalMachine, CurrentUser };

// The INI file that stands in for the hive.
std::string RegistryHivePath(RegistryHive hive);

// The value's text; none when the file, the key or the value is missing.
std::optional<std::string> ReadRegistryValue(RegistryHive hive, std::string_view keyPath,
                                             std::string_view valueName);
// A string value: none also when the value is a number (dword:...).
std::optional<std::string> ReadRegistryString(RegistryHive hive, std::string_view keyPath,
                                              std::string_view valueName);
// A 32-bit number; none when missing or when the text is not a 32-bit number.
std::optional<uint32_t> ReadRegistryNumber(RegistryHive hive, std::string_view keyPath,
                                           std::string_view valueName);

// The key of the program's own values in the local machine hive.
inline constexpr std::string_view kZorvikKey = "SOFTWARE\\Quenlo\\Zorvik";

}  // namespace zorvik
