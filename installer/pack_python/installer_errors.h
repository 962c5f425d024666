// The failure texts of the pack installer and of the animation_pack binding it shares with the
// pack creator. They are kept word for word as the programs' description gives them, the names
// of the calls they once stood for included: whoever starts the programs reads them on standard
// error, and the engine's world start fails with the same two InitPyAnimScript texts. A new
// failure of our own gets a plain text instead.
#pragma once

namespace zorvik::installer_errors {

// The application folder's modules folder cannot be named.
inline constexpr char kExtractModulesFolderFailed[] = "ERROR extract() _CreateWorldPath Failed.";
inline constexpr char kModulesFolderFailed[] = "ERROR CreateModulesPath() _CreateWorldPath Failed.";
// The interpreter could not be given the module cpp, or animation_pack is missing or incomplete.
inline constexpr char kCppModuleFailed[] = "Failed initializing cpp module.";
inline constexpr char kPackModuleNotLoaded[] =
    "Failed InitPyAnimScript() Failed to load the world module.";
inline constexpr char kPackFunctionsMissing[] = "Failed InitPyAnimScript() Cannont find functions.";

}  // namespace zorvik::installer_errors
