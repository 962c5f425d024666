// The failure texts of the script world, in one table: those of its start, which the failure
// report shows, and those the basic_anim functions raise to scripts. They keep the wording of the
// program's Windows origin, with the names of its Python 2 calls and methods there
// (PyString_FromString, InitPyAnimScript, _CreateWorldPath) and its spelling: animation packs and
// tests look for these exact texts. The calls behind them are now Python 3's. The script world's
// own texts, at the end, read plainly.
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

// Saving a dialog's settings file failed (CBadParam), for the text-input and file-input dialogs.
inline constexpr const char* kTextInputSaveFailed =
    "ERROR CTextInput::CloseWindow() Can not open File.";
inline constexpr const char* kFileInputSaveFailed =
    "ERROR CFileInput::CloseWindow() Can not open File.";
// A file-input function was given a handle that names no open file dialog (CBadParam).
inline constexpr const char* kNoSuchFileDialog =
    "ERROR CMovique::FileInputDialog()  No file dialog is open with this handle.";

// What each basic_anim function raises (WindowsError) when its arguments do not parse.
inline constexpr const char* kCalcMatrixBadArgs = "calcMatrix: Bad Arguments.";
inline constexpr const char* kCallFlashFunctionBadArgs = "callFlashFunction: Bad Arguments.";
inline constexpr const char* kCheckStringSizeBadArgs = "checkStringSize: Bad Arguments.";
inline constexpr const char* kCloseFileInputDialogBadArgs = "closeFileInputDialog: Bad Arguments.";
inline constexpr const char* kCloseTextInputDialogBadArgs = "closeTextInputDialog: Bad Arguments.";
inline constexpr const char* kCreateBlueScreenBadArgs = "createBlueScreen: Bad Arguments.";
inline constexpr const char* kCreateSnapAnimItemBadArgs = "createSnapAnimItem: Bad Arguments.";
inline constexpr const char* kDrawBSAnimItemBadArgs = "drawBSAnimItem: Bad Arguments.";
inline constexpr const char* kDrawBufferAnimItemBadArgs = "drawBufferAnimItem: Bad Arguments.";
inline constexpr const char* kDrawFlashAnimItemBadArgs = "drawFlashAnimItem: Bad Arguments.";
inline constexpr const char* kDrawImgAnimItemBadArgs = "drawImgAnimItem: Bad Arguments.";
inline constexpr const char* kDrawSnapAnimItemBadArgs = "drawSnapAnimItem: Bad Arguments.";
inline constexpr const char* kDrawTextAnimItemBadArgs = "drawTextAnimItem: Bad Arguments.";
inline constexpr const char* kGetImgSizeBadArgs = "getImgSize: Bad Arguments.";
inline constexpr const char* kLoadFlashBadArgs = "loadFlash: Bad Arguments.";
inline constexpr const char* kLoadImageBadArgs = "loadImage: Bad Arguments.";
inline constexpr const char* kMessageBoxBadArgs = "_basic_anim_message_box(): Bad Arguments.";
inline constexpr const char* kMessageBoxLocalizedBadArgs =
    "_basic_anim_message_box_localized(): Bad Arguments.";
inline constexpr const char* kMyTraceBadArgs = "myTrace: Bad Arguments.";
inline constexpr const char* kOpenFileInputDialogBadArgs = "openFileInputDialog: Bad Arguments.";
inline constexpr const char* kOpenTextInputDialogBadArgs = "openTextInputDialog: Bad Arguments.";
inline constexpr const char* kReadFileInputDialogBadArgs = "readFileInputDialog: Bad Arguments.";
inline constexpr const char* kReadTextInputDialogBadArgs = "readTextInputDialog: Bad Arguments.";
inline constexpr const char* kReleaseSnapAnimItemBadArgs = "SnapAnimItem: Bad Arguments.";
inline constexpr const char* kScaleBufferBadArgs = "scaleBuffer: Bad Arguments.";
inline constexpr const char* kSetPicOrientationPickleBadArgs =
    "_basic_anim_set_pic_orientation_pickle(): Bad Arguments.";
inline constexpr const char* kUnloadFlashBadArgs = "unloadFlash: Bad Arguments.";
inline constexpr const char* kUnloadImageBadArgs = "unloadImage: Bad Arguments.";

// What a basic_anim function raises when its work fails and the failure brings no text of its
// own; the ones it shares with the draw step are the engine's (zorvik/engine/engine_error_texts.h).

// releaseSnapAnimItem failed.
inline constexpr const char* kReleaseSnapshotCaught =
    "Caught an exception while removing snapAnimItem.";
// loadFlash failed.
inline constexpr const char* kLoadFlashFailed = "Error while loading Flash.";
// unloadFlash failed.
inline constexpr const char* kUnloadFlashFailed = "Error while unloading Flash.";
// unloadFlash of a movie that is not loaded.
inline constexpr const char* kUnloadUnknownFlash =
    "Flash to be released has not been found in map.";
// callFlashFunction failed.
inline constexpr const char* kCallFlashFailed = "Error while calling function in Flash.";
// callFlashFunction on a movie that is not loaded.
inline constexpr const char* kCallUnknownFlash = "Flash to be called has not been found in map.";
// drawFlashAnimItem failed.
inline constexpr const char* kDrawFlashCaught = "Caught an exception while drawing Flash.";
// drawFlashAnimItem of a movie that is not loaded.
inline constexpr const char* kDrawUnknownFlash =
    "ERROR CMovique::draw_flashAnimItem() Flash to draw was not found.";

// The script world's own texts.

// A function was called while no engine runs.
inline constexpr const char* kEngineNotRunning = "basic_anim: the engine is not running.";
// myTrace failed.
inline constexpr const char* kTraceCaught = "Caught an exception while tracing.";
// message_box or message_box_localized failed.
inline constexpr const char* kMessageBoxCaught = "Caught an exception while showing a message box.";
// closeTextInputDialog of a handle that is not open.
inline constexpr const char* kCloseUnknownTextInput =
    "closeTextInputDialog: No dialog with this handle.";
// readTextInputDialog of a handle that is not open.
inline constexpr const char* kReadUnknownTextInput =
    "readTextInputDialog: No dialog with this handle.";
// nowplaying failed.
inline constexpr const char* kNowPlayingCaught =
    "Caught an exception while asking the media players.";
// A face location, the zoom or the frame rectangle could not be read.
inline constexpr const char* kGeometryCaught =
    "Caught an exception while reading the frame geometry.";

}  // namespace zorvik
