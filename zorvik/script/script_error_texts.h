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

namespace zorvik {

// What a script's dialog function raises for a failure that brings no text of its own (a
// standard exception, or anything else), by what the function was doing. The text-input and
// file-input dialogs share them; scripts look for these exact texts, misspelling included.
struct DialogFailureTexts {
    const char* caught;
    const char* unknown;
};
inline constexpr DialogFailureTexts kDialogOpenFailed{
    "Caught exception while opening a dialog window.",
    "Caught unkown exception while opening a dialog window."};
inline constexpr DialogFailureTexts kDialogCloseFailed{
    "Caught exception while closing a dialog window.",
    "Caught unkown exception while closing a dialog window."};
inline constexpr DialogFailureTexts kDialogReadFailed{
    "Caught exception while reading a text buffer.",
    "Caught unkown exception while reading a text buffer."};

}  // namespace zorvik
