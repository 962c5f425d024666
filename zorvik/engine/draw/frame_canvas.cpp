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
float AtLeastMinimum(float v) {
    return std::max(v, kMinimumScale);
}

bool SamePixels(const QImage& a, const QImage& b) {
    return !a.isNull() && a.constBits() == b.constBits();
}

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

// scaleBuffer's zoom: `source` of the frame over `target` of the work picture. The work picture
// keeps what the step's earlier zoom left outside what this one writes (black before the first).
void ZoomWork(FrameCanvas& canvas, const QRectF& target, const QRectF& source) {
    const QImage& frame = canvas.frame;
    const bool sameKind =
        canvas.work.size() == frame.size() && canvas.work.format() == frame.format();
    if (sameKind && IsWhole(target, frame) && IsWhole(source, frame)) {
        if (!SamePixels(canvas.work, frame)) {
            canvas.pictures.Give(std::move(canvas.work));
            canvas.work = frame;
        }
        canvas.workUnset = false;
        return;
    }
    if (SamePixels(canvas.work, frame)) {  // an earlier zoom of the step shared the frame
        canvas.work = canvas.pictures.Take(frame.width(), frame.height(), frame.format());
        if (canvas.work.isNull()) {
            throw CAppException(kScaleBufferDrawFailed);
        }
        const size_t rowBytes = static_cast<size_t>(frame.bytesPerLine());
        for (int y = 0; y < frame.height(); ++y) {
            std::memcpy(canvas.work.scanLine(y), frame.constScanLine(y), rowBytes);
        }
    } else if (!(sameKind && IsWhole(target, frame) && LiesWithin(source, frame))) {
        ZoomedFrame(canvas);  // pixels this zoom does not write stay black
    }
    canvas.workUnset = false;
    ScaleImage(canvas.work, target, frame, source, canvas.zoomScratch);
}

// The output picture as a copy of the top left (width x height) of the work picture.
QImage CopyOfWork(FrameCanvas& canvas, int width, int height) {
    const QImage& work = canvas.work;
    if (width != work.width() || height != work.height()) {
        return work.copy(0, 0, width, height);
    }
    QImage output = canvas.pictures.Take(width, height, QImage::Format_RGB32);
    if (output.isNull()) {
        return output;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(output.scanLine(y), work.constScanLine(y), rowBytes);
    }
    return output;
}
}  // namespace

bool BeginCanvas(FrameCanvas& canvas, const FrameFormat& format, const uint8_t* picture,
                 const RectF& bufferRect) {
    EndCanvas(canvas);
    canvas.texts.NextStep();
    ++canvas.step;
    canvas.format = format;
    canvas.bufferRect = bufferRect;
    canvas.scriptFromFrame = {AtLeastMinimum(320.0f / bufferRect.width),
                              AtLeastMinimum(240.0f / bufferRect.height)};
    canvas.frameFromScript = {AtLeastMinimum(bufferRect.width * 0.003125f),
                              AtLeastMinimum(bufferRect.height * 0.004166667f)};
    const ScaleXY s = canvas.scriptFromFrame;
    canvas.zoomRect = {bufferRect.x * s.x, bufferRect.y * s.y, bufferRect.width * s.x,
                       bufferRect.height * s.y};
    const int width = static_cast<int>(format.width), height = static_cast<int>(format.height);
    canvas.frame = canvas.pictures.Take(width, height, QImage::Format_RGB32);
    canvas.work = canvas.pictures.Take(width, height, QImage::Format_RGB32);
    if (canvas.frame.isNull() || canvas.work.isNull()) {
        EndCanvas(canvas);
        return false;
    }
    try {
        CopyBufferToBitmap(format, picture, canvas.frame, canvas.chromaTerms);
    } catch (...) {
        EndCanvas(canvas);
        throw;
    }
    canvas.workUnset = true;
    return true;
}

const QImage& ZoomedFrame(FrameCanvas& canvas) {
    if (canvas.workUnset && !canvas.work.isNull()) {
        canvas.work.fill(0xff000000u);
    }
    canvas.workUnset = false;
    return canvas.work;
}

void EndCanvas(FrameCanvas& canvas) {
    canvas.pictures.Give(std::move(canvas.output));
    canvas.pictures.Give(std::move(canvas.work));
    canvas.pictures.Give(std::move(canvas.frame));
}

void scaleBuffer(FrameCanvas& canvas, double x, double y, double w, double h, uint8_t blank) {
    try {
        canvas.zoomRect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h)};
        if (canvas.frame.isNull() || canvas.work.isNull() || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
            throw CAppException(kScaleBufferDrawFailed);
        }
        const ScaleXY f = canvas.frameFromScript;
        const QRectF source(static_cast<float>(x) * f.x, static_cast<float>(y) * f.y,
                            static_cast<float>(w) * f.x, static_cast<float>(h) * f.y);
        const RectF& b = canvas.bufferRect;
        ZoomWork(canvas, QRectF(b.x, b.y, b.width, b.height), source);
        canvas.pictures.Give(std::move(canvas.output));
        const int width = static_cast<int>(b.width), height = static_cast<int>(b.height);
        if (blank == 1) {
            canvas.output = canvas.pictures.Take(width, height, QImage::Format_RGB32);
            if (canvas.output.isNull()) {
                throw CAppException(kEmptyOutputFailed);
            }
            canvas.output.fill(0xff000000u);
        } else {
            canvas.output = CopyOfWork(canvas, width, height);
            if (canvas.output.isNull()) {
                throw CAppException(kCloneOutputFailed);
            }
        }
    } catch (const CAppException&) {
        throw;
    } catch (...) {
        throw CAppException(kScaleBufferCaught);
    }
}

}  // namespace zorvik
