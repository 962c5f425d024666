// The failure texts of the script world's start that the failure report shows. They keep the
// wording of the program's Windows origin, with the names of its Python 2 calls and methods there
// (PyString_FromString, InitPyAnimScript, _CreateWorldPath) and its spelling: animation packs and
// tests look for these exact texts. The calls behind them are now Python 3's.
#pragma once

namespace zorvik {

inline constexpr const char* kBasicAnimInitFailed = "Failed initializing basic_anim module.";
inline constexpr const char* kModulesPathFailed =
    "ERROR CMovique::CreateModulesPath() _CreateWorldPath Failed.";
inline constexpr const char* kWorldNameFailed = "Failed PyString_FromString().";
inline constexpr const char* kWorldFunctionsMissing =
    "Failed InitPyAnimScript() Cannont find functions.";

}  // namespace zorvik
