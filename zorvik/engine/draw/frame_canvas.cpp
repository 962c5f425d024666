/*
 * Keeps the pictures of a draw step and puts off pixel work until something reads the result:
 * frameUnset, outputUnset and workPixels record what a picture with unwritten pixels stands for.
 * BeginCanvas comes first, scaleBuffer then makes the output picture, items draw on it,
 * WriteOutput turns it into a payload and EndCanvas hands the memory back to the pool. The frame
 * and the output may both still be read from the input payload at the very end, so code that reads
 * a picture's pixels directly must bring them up to date first.
 */
#include "zorvik/engine/draw/frame_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/exceptions.h"
#include "zorvik/engine/draw/frame_convert.h"
#include "zorvik/engine/draw/image_scale.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
constexpr float kMinimumScale = 0.01f;
// Keeps a scale from falling towards zero: a buffer 64000 pixels wide gives 320 / 64000 = 0.005,
// which becomes 0.01.
float AtLeastMinimum(float v) {
    return std::max(v, kMinimumScale);
}

using WorkPixels = FrameCanvas::WorkPixels;

// Exactly the picture's own rectangle (the values compared as they are).
bool IsWhole(const QRectF& r, const QImage& picture) {
    return r.x() == 0 && r.y() == 0 && r.width() == picture.width() &&
           r.height() == picture.height();
}

// A source part of positive size that lies within the frame: drawn over the whole target, it
// writes every target pixel.
bool LiesWithin(const QRectF& r, const QImage& picture) {
    return r.width() > 0 && r.height() > 0 && r.x() >= 0 && r.y() >= 0 &&
           r.right() <= picture.width() && r.bottom() <= picture.height();
}

// Both pictures must have 32 bits a pixel, and `to` must be at least as large as `from`. Going row
// by row lets their bytes per line differ.
void CopyRows(QImage& to, const QImage& from) {
    const size_t rowBytes = static_cast<size_t>(from.width()) * 4;
    for (int y = 0; y < from.height(); ++y) {
        std::memcpy(to.scanLine(y), from.constScanLine(y), rowBytes);
    }
}

// The work picture with the pixels it stands for written into it.
QImage& HeldWork(FrameCanvas& canvas) {
    switch (canvas.workPixels) {
        case WorkPixels::Black:
            canvas.work.fill(0xff000000u);
            break;
        case WorkPixels::Frame:
            CopyRows(canvas.work, FramePicture(canvas));
            break;
        case WorkPixels::Zoom:
            ScaleImage(canvas.work, canvas.workTarget, FramePicture(canvas), canvas.workSource,
                       canvas.zoomScratch);
            break;
        case WorkPixels::Held:
            break;
    }
    // Set only after the pixels are written, so when a conversion above throws, the state still
    // says what the picture stands for.
    canvas.workPixels = WorkPixels::Held;
    return canvas.work;
}

QImage TakeOutput(FrameCanvas& canvas, int width, int height) {
    QImage output = canvas.pictures.Take(width, height, QImage::Format_RGB32);
    if (output.isNull()) {
        throw CAppException(kCloneOutputFailed);
    }
    return output;
}

// scaleBuffer's zoom of `source` of the frame over the whole work picture (`target`), and the
// output unless it is to be blank. A zoom that writes every pixel goes straight into the output;
// the work picture then stands for it. Any other zoom is drawn over what the step's earlier zoom
// left in the work picture (black before the first), which the output copies.
QImage ZoomAndOutput(FrameCanvas& canvas, const QRectF& target, const QRectF& source, bool blank,
                     int width, int height) {
    const QImage& work = canvas.work;
    const bool wholeTarget = IsWhole(target, work);
    if (wholeTarget && IsWhole(source, work)) {
        canvas.workPixels = WorkPixels::Frame;
        if (blank) {
            return QImage();
        }
        canvas.outputUnset = true;
        return TakeOutput(canvas, width, height);
    }
    if (wholeTarget && LiesWithin(source, work)) {
        // The zoom is recorded even for a blank output, because a later ZoomedFrame call needs it
        // to draw the work picture; until then a blank step does no scaling at all.
        canvas.workPixels = WorkPixels::Zoom;
        canvas.workTarget = target;
        canvas.workSource = source;
        if (blank) {
            return QImage();
        }
        QImage output = TakeOutput(canvas, width, height);
        ScaleImage(output, target, FramePicture(canvas), source, canvas.zoomScratch);
        return output;
    }
    // The earlier pixels must be in place before this zoom goes over them. On a 640 pixel wide
    // frame a script x of -160 makes the source start at -320, and the target has no frame pixels
    // for that part.
    QImage& held = HeldWork(canvas);
    ScaleImage(held, target, FramePicture(canvas), source, canvas.zoomScratch);
    if (blank) {
        return QImage();
    }
    // The output takes its size from the buffer rectangle, the work picture from the format. Where
    // they differ, copy() crops, or pads with zero pixels; it can return a null picture, which
    // scaleBuffer checks for.
    if (width != held.width() || height != held.height()) {
        return held.copy(0, 0, width, height);
    }
    QImage output = TakeOutput(canvas, width, height);
    CopyRows(output, held);
    return output;
}
}  // namespace

bool BeginCanvas(FrameCanvas& canvas, const FrameFormat& format, const uint8_t* picture,
                 const RectF& bufferRect) {
    // Returning the last step's pictures first lets the Take calls below reuse their memory.
    EndCanvas(canvas);
    canvas.texts.NextStep();
    ++canvas.step;
    canvas.format = format;
    canvas.bufferRect = bufferRect;
    canvas.scriptFromFrame = {AtLeastMinimum(320.0f / bufferRect.width),
                              AtLeastMinimum(240.0f / bufferRect.height)};
    canvas.frameFromScript = {AtLeastMinimum(bufferRect.width * 0.003125f),
                              AtLeastMinimum(bufferRect.height * 0.004166667f)};
    // For a 1280 by 720 buffer at 0, 0 the factors are 0.25 and 0.3333, so the zoom rectangle
    // starts as 0, 0, 320, 240.
    const ScaleXY s = canvas.scriptFromFrame;
    canvas.zoomRect = {bufferRect.x * s.x, bufferRect.y * s.y, bufferRect.width * s.x,
                       bufferRect.height * s.y};
    const int width = static_cast<int>(format.width), height = static_cast<int>(format.height);
    // The conversion itself waits for the first read, so an unknown layout has to be turned down
    // here, before any picture is taken.
    CheckFrameEncoding(format);
    canvas.frameImage = canvas.pictures.Take(width, height, QImage::Format_RGB32);
    canvas.work = canvas.pictures.Take(width, height, QImage::Format_RGB32);
    if (canvas.frameImage.isNull() || canvas.work.isNull()) {
        EndCanvas(canvas);
        return false;
    }
    canvas.input = picture;
    canvas.frameUnset = true;
    canvas.workPixels = WorkPixels::Black;
    return true;
}

const QImage& FramePicture(FrameCanvas& canvas) {
    if (canvas.frameUnset) {
        CopyBufferToBitmap(*canvas.format, canvas.input, canvas.frameImage, canvas.chromaTerms);
        canvas.frameUnset = false;
    }
    return canvas.frameImage;
}

const QImage& ZoomedFrame(FrameCanvas& canvas) {
    if (canvas.work.isNull()) {
        return canvas.work;
    }
    // The frame picture itself serves as the zoomed one, which saves copying it into the work
    // picture.
    if (canvas.workPixels == WorkPixels::Frame) {
        return FramePicture(canvas);
    }
    return HeldWork(canvas);
}

QImage& OutputPicture(FrameCanvas& canvas) {
    if (canvas.outputUnset) {
        // While the frame picture is unwritten, the payload is converted straight into the output.
        // frameUnset stays set, so a later reader of the frame converts the payload again.
        if (canvas.frameUnset) {
            CopyBufferToBitmap(*canvas.format, canvas.input, canvas.output, canvas.chromaTerms);
        } else {
            CopyRows(canvas.output, canvas.frameImage);
        }
        canvas.outputUnset = false;
    }
    return canvas.output;
}

QImage& OverwrittenOutput(FrameCanvas& canvas) {
    // From here on WriteOutput takes the pixels of the picture, so any pixel the caller leaves
    // unwritten would reach the payload as whatever the memory held.
    canvas.outputUnset = false;
    return canvas.output;
}

bool OutputIsThePayload(const FrameCanvas& canvas) {
    return canvas.outputUnset && canvas.format && canvas.format->layout == kLayoutBgrBottomUp;
}

void WriteOutput(FrameCanvas& canvas, const FrameFormat& format, uint8_t* payload) {
    if (!OutputIsThePayload(canvas)) {
        CopyBitmapToBuffer(OutputPicture(canvas), format, payload);
    } else if (payload != canvas.input) {
        std::memcpy(payload, canvas.input, format.length);
    }
}

// Also runs on a canvas that holds no pictures, as at the first BeginCanvas. The step number and
// the zoom rectangle stay as they are.
void EndCanvas(FrameCanvas& canvas) {
    canvas.pictures.Give(std::move(canvas.output));
    canvas.outputUnset = false;
    canvas.pictures.Give(std::move(canvas.work));
    canvas.pictures.Give(std::move(canvas.frameImage));
    canvas.input = nullptr;
    canvas.frameUnset = false;
    canvas.workPixels = WorkPixels::Held;
}

void scaleBuffer(FrameCanvas& canvas, double x, double y, double w, double h, uint8_t blank) {
    try {
        // Stored before the checks, so a call that throws still changes the zoom rectangle that
        // getCalculatedZoom and following items read.
        canvas.zoomRect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h)};
        if (canvas.frameImage.isNull() || canvas.work.isNull() || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
            throw CAppException(kScaleBufferDrawFailed);
        }
        // On a 640 by 480 frame both factors are 2, so the script rectangle 0, 0, 320, 240 becomes
        // 0, 0, 640, 480, which ZoomAndOutput recognises as the whole frame.
        const ScaleXY f = canvas.frameFromScript;
        const QRectF source(static_cast<float>(x) * f.x, static_cast<float>(y) * f.y,
                            static_cast<float>(w) * f.x, static_cast<float>(h) * f.y);
        const RectF& b = canvas.bufferRect;
        const int width = static_cast<int>(b.width), height = static_cast<int>(b.height);
        // A second scaleBuffer in a step discards what was drawn on the first output. Giving that
        // picture back before the new one is taken lets its memory be used again.
        canvas.pictures.Give(std::move(canvas.output));
        canvas.outputUnset = false;
        canvas.output = ZoomAndOutput(canvas, QRectF(b.x, b.y, b.width, b.height), source,
                                      blank == 1, width, height);
        if (blank == 1) {
            canvas.output = canvas.pictures.Take(width, height, QImage::Format_RGB32);
            if (canvas.output.isNull()) {
                throw CAppException(kEmptyOutputFailed);
            }
            canvas.output.fill(0xff000000u);
        } else if (canvas.output.isNull()) {
            throw CAppException(kCloneOutputFailed);
        }
    } catch (const CAppException&) {
        throw;
    } catch (...) {
        throw CAppException(kScaleBufferCaught);
    }
}

}  // namespace zorvik
