// The failure texts of the main program's start-up and user interface. They are kept word for
// word as the program's description gives them, the names of the Windows calls they once stood
// for (CreateDialog, LoadMenu, CreateMutex, Bitmap::FromHBITMAP) included: a failure that ends
// the program is shown to the user with its text (CFailureNotice), so the texts are part of what
// the program shows. A new failure of our own gets a plain text instead.
#pragma once

namespace zorvik::ui_errors {

// A template of the main window (129, 130) is missing, or one of its controls.
inline constexpr char kCreateMainDialogFailed[] =
    "ERROR CreateMainDialog()  Failed _CreateDialog()";
// The tray menu (134) is missing.
inline constexpr char kCreateTrayIconFailed[] = "ERROR CreateTrayIcon()  Failed _LoadMenu()";
// The application folder's scripts or skins folder cannot be named.
inline constexpr char kScriptsFolderFailed[] =
    "ERROR ReadScriptsTree() _CalcApplicationPath Failed.";
inline constexpr char kSkinsFolderFailed[] =
    "ERROR CSkin::ReadConfigurationFile() _CalcApplicationPath Failed.";
// A skin picture cannot be scaled (no memory for it).
inline constexpr char kSkinRescaleFailed[] =
    "ERROR CSkinElement::Rescale()  Failed Bitmap::FromHBITMAP().";
// The single-instance lock cannot be taken, or another copy holds it.
inline constexpr char kCreateMutexFailed[] = "ERROR SynchronizeApp()  Failed _CreateMutex()";
inline constexpr char kAlreadyRunning[] =
    "ERROR SynchronizeApp()  Mutex already exists. _CreateMutex()";

}  // namespace zorvik::ui_errors
