// The failure texts of the engine that scripts, tests and the failure report show. The ones fixed
// by the program's Windows origin keep their wording, method names of that origin (_Draw) and
// system calls (Bitmap::FromHBITMAP) included: they are what the engine has always reported, and
// callers compare them. The engine's own texts read plainly.
#pragma once

namespace zorvik {

// A frame came for a reader id the engine does not know (CAppException).
inline constexpr const char* kReaderOutOfRange =
    "ERROR CMovique::_Draw() _DRAW(): Reader index out of range.";
// The frame or work picture of a draw step could not be made (CWin32).
inline constexpr const char* kFramePictureFailed =
    "ERROR CMovique::_Draw() _Draw() Failed Bitmap::FromHBITMAP().";

// The engine's own texts.
inline constexpr const char* kReaderWithoutWorldObject =
    "The engine cannot draw the frame: its reader has no world object.";
inline constexpr const char* kNoOutputPicture =
    "The engine cannot draw the frame: the world made no output picture.";
inline constexpr const char* kBlockingCmdOnEngineThread =
    "A blocking engine command was placed on the engine thread itself.";
inline constexpr const char* kNoScriptWorld = "No script world is available.";
inline constexpr const char* kEngineCommandFailed = "A command of the engine failed.";

}  // namespace zorvik
