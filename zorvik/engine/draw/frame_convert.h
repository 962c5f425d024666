// Conversion between a video frame (either layout of the frame format table) and the engine's
// frame picture. Frame pictures are QImage::Format_RGB32 (bytes blue, green, red, 0xff per pixel,
// top row first): the 24-bit colour of the frame, in the format Qt's raster engine draws fastest.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "frame/frame_format.h"

namespace zorvik {

// Canvas pictures carry 72 dots per inch, so that a font's point size equals its pixel size.
QImage MakeCanvasImage(int width, int height, QImage::Format format);

// The frame picture of one payload. Layout 0 (24-bit, bottom-up) and layout 1 (planar 4:2:0, exact
// integer conversion) are read; any other layout throws CAppException "ERROR
// CreateBitMapFromBuffer() CreateBitMapFromBuffer() Unknown image encoding.". The picture owns its
// pixels; the payload is not touched. A null picture means the pixel memory could not be had.
QImage CreateBitMapFromBuffer(const FrameFormat& format, const uint8_t* pixels);

// Throws as CreateBitMapFromBuffer does when `format` has a layout it cannot read.
void CheckFrameEncoding(const FrameFormat& format);

// The same conversion into `picture`, a Format_RGB32 picture of the frame's size that the caller
// keeps between frames; `chromaTerms` is the planar layout's working row, kept by the caller too.
// Throws like CreateBitMapFromBuffer.
void CopyBufferToBitmap(const FrameFormat& format, const uint8_t* pixels, QImage& picture,
                        std::vector<int32_t>& chromaTerms);

// Writes `picture` (its colour; any 32-bit format) into a payload of `format`: 24-bit bottom-up for
// layout 0, planar 4:2:0 for layout 1 (exact integer conversion, U and V from 2x2 sums). Throws
// CAppException when the picture is null or not of the frame's size, or the layout is unknown.
void CopyBitmapToBuffer(const QImage& picture, const FrameFormat& format, uint8_t* pixels);

}  // namespace zorvik
