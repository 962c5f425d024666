// The pictures and numbers of one draw step, which the engine fills before the scripts draw and
// every drawing operation reads. Pictures are null between frames; their memory stays in the
// canvas's pool, so a step of the same frame size as the last allocates none.
#pragma once

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

#include "zorvik/engine/draw/font_choices.h"
#include "zorvik/engine/draw/image_scale.h"
#include "zorvik/engine/draw/picture_pool.h"
#include "zorvik/engine/draw/text_layers.h"

#include "frame/frame_format.h"
#include "zorvik/pipeline/tracking_info.h"

namespace zorvik {

struct ScaleXY {
    float x = 1.0f;
    float y = 1.0f;
};

struct FrameCanvas {
    // The frame as the filters left it (Format_RGB32). Read it through FramePicture: until the
    // step first asks for it, its pixels are not written and the frame is only in the payload
    // (`input`, which nothing changes before the step writes its output).
    QImage frameImage;
    const uint8_t* input = nullptr;
    bool frameUnset = false;
    // Frame-sized; what scaleBuffer zoomed. Read it through ZoomedFrame, which brings its pixels
    // up to date first: before the step's first scaleBuffer it stands for a black picture, after
    // a zoom onto the whole frame for the frame itself, and after a zoom that writes every pixel
    // (drawn straight into the output) for that zoom, drawn again when something asks for it.
    QImage work;
    enum class WorkPixels { Black, Frame, Zoom, Held };
    WorkPixels workPixels = WorkPixels::Held;
    QRectF workTarget, workSource;  // the zoom the work picture stands for (WorkPixels::Zoom)
    // Made by scaleBuffer; every item is drawn on it, reached through OutputPicture. After a zoom
    // onto the whole frame its pixels are not written (`outputUnset`): it stands for the frame
    // until something draws, and a draw that writes every pixel without reading any
    // (OverwrittenOutput) need not have them written first.
    QImage output;
    bool outputUnset = false;
    // The format of the frame being drawn, kept after the step as the format of the frame drawn
    // last (what loadImage outside a step limits pictures to); none before the first frame. A
    // copy: the caller's row lives only as long as its draw command.
    std::optional<FrameFormat> format;
    RectF bufferRect;         // frame pixels: 0, 0, width, height
    ScaleXY scriptFromFrame;  // 320 / width, 240 / height, at least 0.01
    ScaleXY frameFromScript;  // width / 320, height / 240, at least 0.01
    // Script coordinates. The engine stores the geometry's calculated zoom rectangle here when a
    // frame begins; scaleBuffer overwrites it with the script's rectangle, and items that follow
    // the zoom read it (so getCalculatedZoom reads it from here too).
    RectF zoomRect;
    uint64_t step = 0;  // counts the draw steps begun

    CPicturePool pictures;             // the three pictures' memory between steps
    std::vector<int32_t> chromaTerms;  // the planar layout's working row of the frame in
    ImageScaleScratch zoomScratch;     // scaleBuffer's working rows
    CFontChoices fonts;                // the families and styles text items asked for
    CTextLayers texts;                 // the texts drawn lately, rendered
};

// Begins a draw step: the frame picture of the payload (converted when first read: `picture` must
// stay unchanged until the step ends), a work picture of the frame's size that reads as black
// (ZoomedFrame), the format, buffer rectangle and both scales (each raised to 0.01). The zoom
// rectangle becomes the buffer rectangle in script coordinates. Throws like CreateBitMapFromBuffer
// and returns false when a picture could not be made (the canvas is then empty).
bool BeginCanvas(FrameCanvas& canvas, const FrameFormat& format, const uint8_t* picture,
                 const RectF& bufferRect);

// The frame picture, converted from the payload the first time it is read in a step.
const QImage& FramePicture(FrameCanvas& canvas);

// The work picture as items see it: black until the step's first scaleBuffer, then the zoomed
// frame (its pixels written the first time something reads them).
const QImage& ZoomedFrame(FrameCanvas& canvas);

// The output picture to draw on, its pixels written first where it stands for the frame.
QImage& OutputPicture(FrameCanvas& canvas);
// The output picture for a draw that writes every pixel of it without reading them.
QImage& OverwrittenOutput(FrameCanvas& canvas);
// True while the output is the payload itself: nothing has drawn since a zoom onto the whole
// frame, and the payload is 24-bit (whose way into the drawing format and back keeps every byte;
// the planar layout's does not, so its frames always take it).
bool OutputIsThePayload(const FrameCanvas& canvas);

// Writes the step's output into `payload` (of `format`, the step's): converted from the drawing
// format, or while the output is the payload itself a copy of the step's payload (none when
// `payload` is that one). Throws like CopyBitmapToBuffer.
void WriteOutput(FrameCanvas& canvas, const FrameFormat& format, uint8_t* payload);

// Ends a draw step: gives the three pictures back to the pool (the format stays).
void EndCanvas(FrameCanvas& canvas);

// The zoom step (basic_anim's scaleBuffer): stores (x, y, w, h) as the zoom rectangle, draws that
// part of the frame bilinearly over the whole work picture (ScaleImage, on this thread) and makes
// the output picture, black when `blank` is exactly 1, else what the work picture holds. A zoom
// that writes every pixel is drawn straight into the output (the whole frame: the payload converted
// into it), the work picture standing for it until read. Throws CAppException with the text the
// script sees.
void scaleBuffer(FrameCanvas& canvas, double x, double y, double w, double h, uint8_t blank);

}  // namespace zorvik
