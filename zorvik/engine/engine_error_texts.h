// The failure texts of the engine that scripts, tests and the failure report show, in one table.
// The ones fixed by the program's Windows origin keep their wording, method names of that origin
// (_Draw) and system calls (Bitmap::FromHBITMAP) included: they are what the engine has always
// reported, and callers compare them. The engine's own texts, at the end, read plainly.
#pragma once

namespace zorvik {

// A frame came for a reader id the engine does not know (CAppException).
inline constexpr const char* kReaderOutOfRange =
    "ERROR CMovique::_Draw() _DRAW(): Reader index out of range.";
// The frame or work picture of a draw step could not be made (CWin32).
inline constexpr const char* kFramePictureFailed =
    "ERROR CMovique::_Draw() _Draw() Failed Bitmap::FromHBITMAP().";

// What the draw functions behind basic_anim raise when a picture step fails. Scripts see these
// texts, so they keep their wording and spelling, the Windows origin's method and call names
// (CMovique::draw_imgAnimItem, DrawImage, DrawString) included.

// A picture file could not be read (CGLE).
inline constexpr const char* kLoadBitmapFailed =
    "CBitMapContainer::LoadBitMap Failed LoadBitMap().";
// A picture could not be scaled down to its largest size.
inline constexpr const char* kBitmapRescaleFailed = "BitmapRescale failed.";
// A kept frame of an animated picture cannot be restored.
inline constexpr const char* kFrameUnpackFailed =
    "CBitMapContainer::Unpack() A frame cannot be unpacked.";
// A client that a picture does not know releases it.
inline constexpr const char* kReleaseUnknownClient = "Trying to release a non exisiting client.";
// A client that a picture does not know asks for its frame.
inline constexpr const char* kQueryUnknownClient =
    "Querying the bitmap for a non exisiting client.";
// createBlueScreen failed.
inline constexpr const char* kBlueScreenCreateFailed = "Error while creating the bluescreen.";
// createBlueScreen ran out of memory (CGLE).
inline constexpr const char* kBlueScreenOutOfMemory = "ERROR createBlueScreen() Out of memory.";
// The keyer's foreground picture could not be made.
inline constexpr const char* kBlueScreenForegroundFailed =
    "ERROR CBlueScreen::CreateForegroundBitmap() CreateForegroundBitmap() Failed creation of "
    "tmp_bitmap.";
// drawBSAnimItem failed.
inline constexpr const char* kBlueScreenDrawFailed =
    "Caught an exception while drawing bluescreen animItem.";
// A picture item could not be drawn.
inline constexpr const char* kDrawBitmapFailed = "Failed DrawImage while drawing a bitmap.";
// drawBufferAnimItem or drawSnapAnimItem failed.
inline constexpr const char* kDrawBitmapCaught = "Caught an exception while drawing bitmap.";
// scaleBuffer could not draw the zoomed frame.
inline constexpr const char* kScaleBufferDrawFailed = "Failed DrawImage while scaling the buffer.";
// scaleBuffer could not make a blank output picture.
inline constexpr const char* kEmptyOutputFailed = "Can't create an empty output bitmap.";
// scaleBuffer could not copy the work picture to the output.
inline constexpr const char* kCloneOutputFailed = "Can't clone the output bitmap.";
// scaleBuffer failed.
inline constexpr const char* kScaleBufferCaught = "Caught an exception while scaling buffer.";
// The frame coming in has a layout the engine cannot read.
inline constexpr const char* kUnknownInputEncoding =
    "ERROR CreateBitMapFromBuffer() CreateBitMapFromBuffer() Unknown image encoding.";
// The output picture's size or depth differs from the frame's.
inline constexpr const char* kOutputPictureMismatch =
    "ERROR CopyBitmapToBuffer() CopyBitmapToBuffer() The picture does not fit the frame.";
// The frame going out has a layout the engine cannot write.
inline constexpr const char* kUnknownOutputEncoding =
    "ERROR CopyBitmapToBuffer() CopyBitmapToBuffer() Unknown image encoding.";
// loadImage failed.
inline constexpr const char* kLoadImageCaught = "Caught an exception while creating new animItem.";
// unloadImage of a name that is not loaded.
inline constexpr const char* kUnloadUnknownImage =
    "Failed unload_image(): called with wrong bitmap name.";
// unloadImage failed.
inline constexpr const char* kUnloadImageCaught = "Caught an exception while removing animItem.";
// getImgSize of a name that is not loaded.
inline constexpr const char* kImageSizeUnknownImage =
    "ERROR CMovique::get_imgSize() get_imgSize() called with wrong bitmap name.";
// getImgSize failed.
inline constexpr const char* kImageSizeCaught = "Caught an exception while quering image size.";
// createSnapAnimItem could not make the snapshot picture (CGLE).
inline constexpr const char* kSnapshotPictureFailed =
    "ERROR CMovique::create_snapAnimItem() Failed creating the snap bitmap.";
// createSnapAnimItem could not copy the frame.
inline constexpr const char* kSnapshotDrawFailed =
    "Failed DrawImage while drawing a snap animItem.";
// createSnapAnimItem failed.
inline constexpr const char* kSnapshotCreateCaught =
    "Caught an exception while creating new snapAnimItem.";
// releaseSnapAnimItem of a handle that does not exist.
inline constexpr const char* kReleaseUnknownSnapshot =
    "ERROR CMovique::remove_snapAnimItem() remove_snapAnimItem() called with wrong snap handle.";
// drawImgAnimItem of a name that is not loaded.
inline constexpr const char* kDrawUnknownImage =
    "ERROR CMovique::draw_imgAnimItem() Draw_imgAnimItem() called with wrong bitmap name.";
// drawImgAnimItem failed.
inline constexpr const char* kDrawImageCaught =
    "Caught an exception while drawing new image animItem.";
// drawSnapAnimItem of a handle that does not exist.
inline constexpr const char* kDrawUnknownSnapshot =
    "ERROR CMovique::draw_snapAnimItem() Draw_snapanimItem() called with wrong snap handle.";
// calcMatrix failed.
inline constexpr const char* kMatrixCaught =
    "Caught an exception while calculating transform matrix.";
// A text could not be laid out or drawn.
inline constexpr const char* kDrawStringFailed = "Failed DrawString while rendering text.";
// drawTextAnimItem failed.
inline constexpr const char* kDrawTextCaught = "Caught an exception while drawing text animItem.";
// checkStringSize failed.
inline constexpr const char* kStringSizeCaught = "Caught an exception while checking string size.";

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
