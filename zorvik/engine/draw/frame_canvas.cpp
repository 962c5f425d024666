#include "zorvik/engine/draw/frame_canvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/exceptions.h"
#include "zorvik/engine/draw/frame_convert.h"

namespace zorvik {

namespace {
constexpr float kMinimumScale = 0.01f;
float AtLeastMinimum(float v) {
    return std::max(v, kMinimumScale);
}
}  // namespace

bool BeginCanvas(FrameCanvas& canvas, const FrameFormat& format, const uint8_t* picture,
                 const RectF& bufferRect) {
    EndCanvas(canvas);
    canvas.format = format;
    canvas.bufferRect = bufferRect;
    canvas.scriptFromFrame = {AtLeastMinimum(320.0f / bufferRect.width),
                              AtLeastMinimum(240.0f / bufferRect.height)};
    canvas.frameFromScript = {AtLeastMinimum(bufferRect.width * 0.003125f),
                              AtLeastMinimum(bufferRect.height * 0.004166667f)};
    const ScaleXY s = canvas.scriptFromFrame;
    canvas.zoomRect = {bufferRect.x * s.x, bufferRect.y * s.y, bufferRect.width * s.x,
                       bufferRect.height * s.y};
    canvas.frame = CreateBitMapFromBuffer(format, picture);
    canvas.work = MakeCanvasImage(static_cast<int>(format.width), static_cast<int>(format.height),
                                  QImage::Format_RGB32);
    if (canvas.frame.isNull() || canvas.work.isNull()) {
        EndCanvas(canvas);
        return false;
    }
    canvas.work.fill(0xff000000u);
    return true;
}

void EndCanvas(FrameCanvas& canvas) {
    canvas.frame = QImage();
    canvas.work = QImage();
    canvas.output = QImage();
}

void scaleBuffer(FrameCanvas& canvas, double x, double y, double w, double h, uint8_t blank) {
    try {
        canvas.zoomRect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h)};
        if (canvas.frame.isNull() || canvas.work.isNull() || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
            throw CAppException("Failed DrawImage while scaling the buffer.");
        }
        const ScaleXY f = canvas.frameFromScript;
        const QRectF source(static_cast<float>(x) * f.x, static_cast<float>(y) * f.y,
                            static_cast<float>(w) * f.x, static_cast<float>(h) * f.y);
        const RectF& b = canvas.bufferRect;
        {
            QPainter painter(&canvas.work);
            if (!painter.isActive()) {
                throw CAppException("Failed DrawImage while scaling the buffer.");
            }
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRectF(b.x, b.y, b.width, b.height), canvas.frame, source);
        }
        if (blank == 1) {
            canvas.output = MakeCanvasImage(static_cast<int>(b.width), static_cast<int>(b.height),
                                            QImage::Format_RGB32);
            if (canvas.output.isNull()) {
                throw CAppException("Can't create an empty output bitmap.");
            }
            canvas.output.fill(0xff000000u);
        } else {
            canvas.output =
                canvas.work.copy(0, 0, static_cast<int>(b.width), static_cast<int>(b.height));
            if (canvas.output.isNull()) {
                throw CAppException("Can't clone the output bitmap.");
            }
        }
    } catch (const CAppException&) {
        throw;
    } catch (...) {
        throw CAppException("Caught an exception while scaling buffer.");
    }
}

}  // namespace zorvik
