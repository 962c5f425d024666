// The functions of basic_anim, in the order of the module's method table. Each parses its
// arguments, checks that the engine exists, runs one engine operation and turns its outcome into a
// Python result or a WindowsError. None of them lets an exception escape.
#pragma once

#include "common/python/python_abi.h"

namespace zorvik {

namespace basic_anim {

#define ZORVIK_BASIC_ANIM_FUNCTION(name) PyObject* name(PyObject* self, PyObject* args) noexcept;

// Pictures and snapshots (basic_anim_images.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(loadImage)
ZORVIK_BASIC_ANIM_FUNCTION(createSnapAnimItem)
ZORVIK_BASIC_ANIM_FUNCTION(unloadImage)
ZORVIK_BASIC_ANIM_FUNCTION(releaseSnapAnimItem)
ZORVIK_BASIC_ANIM_FUNCTION(getImgSize)
// Zoom, transforms and drawing (basic_anim_draw.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(scaleBuffer)
ZORVIK_BASIC_ANIM_FUNCTION(calcMatrix)
ZORVIK_BASIC_ANIM_FUNCTION(drawImgAnimItem)
ZORVIK_BASIC_ANIM_FUNCTION(drawBufferAnimItem)
ZORVIK_BASIC_ANIM_FUNCTION(drawSnapAnimItem)
// Text (basic_anim_text.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(checkStringSize)
ZORVIK_BASIC_ANIM_FUNCTION(drawTextAnimItem)
// The frame's geometry (basic_anim_geometry.cpp); no arguments.
ZORVIK_BASIC_ANIM_FUNCTION(isFaceTrackingActive)
ZORVIK_BASIC_ANIM_FUNCTION(getFastFaceLocation)
ZORVIK_BASIC_ANIM_FUNCTION(getSlowFaceLocation)
ZORVIK_BASIC_ANIM_FUNCTION(getCalculatedZoom)
ZORVIK_BASIC_ANIM_FUNCTION(getBufferRect)
// Trace and message boxes (basic_anim_messages.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(myTrace)
ZORVIK_BASIC_ANIM_FUNCTION(message_box)
ZORVIK_BASIC_ANIM_FUNCTION(message_box_localized)
// Script dialogs and the media-player text (basic_anim_dialogs.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(openTextInputDialog)
ZORVIK_BASIC_ANIM_FUNCTION(closeTextInputDialog)
ZORVIK_BASIC_ANIM_FUNCTION(readTextInputDialog)
ZORVIK_BASIC_ANIM_FUNCTION(openFileInputDialog)
ZORVIK_BASIC_ANIM_FUNCTION(closeFileInputDialog)
ZORVIK_BASIC_ANIM_FUNCTION(readFileInputDialog)
ZORVIK_BASIC_ANIM_FUNCTION(nowplaying)
// The picture-orientation store (basic_anim_images.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(get_pic_orientation_pickle)
ZORVIK_BASIC_ANIM_FUNCTION(set_pic_orientation_pickle)
// Flash movies (basic_anim_flash.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(loadFlash)
ZORVIK_BASIC_ANIM_FUNCTION(unloadFlash)
ZORVIK_BASIC_ANIM_FUNCTION(callFlashFunction)
ZORVIK_BASIC_ANIM_FUNCTION(drawFlashAnimItem)
// The blue-screen keyer (basic_anim_bluescreen.cpp).
ZORVIK_BASIC_ANIM_FUNCTION(createBlueScreen)
ZORVIK_BASIC_ANIM_FUNCTION(drawBSAnimItem)

#undef ZORVIK_BASIC_ANIM_FUNCTION

}  // namespace basic_anim

}  // namespace zorvik
