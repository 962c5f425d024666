/*
 * Draws a picture, or a part of the frame itself, onto the canvas output through an item's matrix.
 * DrawBitmap completes the matrix in the caller's variable, checks it, then picks the bicubic or
 * the smooth path, each with or without the item's layers. drawBufferAnimItem feeds it a rectangle
 * of the frame, converted from script units.
 */
#include "zorvik/engine/draw/draw_bitmap.h"

#include <cmath>

#include "common/exceptions.h"
#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
bool IsFinite(const QTransform& m) {
    return std::isfinite(m.m11()) && std::isfinite(m.m12()) && std::isfinite(m.m21()) &&
           std::isfinite(m.m22()) && std::isfinite(m.dx()) && std::isfinite(m.dy());
}
bool IsFinite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}
}  // namespace

// Alpha is a percentage: 50 gives 0.5, and 100 to 255 are all opaque.
float OpacityOfAlpha(uint8_t alpha) {
    return alpha < 100 ? alpha * 0.01f : 1.0f;
}

void DrawBitmap(FrameCanvas& canvas, const QImage& picture, const QRectF& source,
                const DrawOptions& options, QTransform& matrix, bool pictureScale,
                const ItemLayerSlot& slot) {
    try {
        if (pictureScale) {
            // QTransform applies the left factor first, so this scale acts on the picture before
            // the item's matrix, and the frame scale below acts last. With factors 2 and 0.5 and
            // an identity matrix they cancel.
            matrix =
                QTransform(canvas.scriptFromFrame.x, 0, 0, canvas.scriptFromFrame.y, 0, 0) * matrix;
        }
        if (options.followZoom != 0) {
            AppendFollowZoom(matrix, canvas.zoomRect);
        }
        matrix *= QTransform(canvas.frameFromScript.x, 0, 0, canvas.frameFromScript.y, 0, 0);
        // Tested after all the products, so a NaN or infinity from any step is caught. `matrix`
        // has already been changed when this throws.
        if (canvas.output.isNull() || picture.isNull() || !IsFinite(matrix) || !IsFinite(source)) {
            throw CAppException(kDrawBitmapFailed);
        }
        const float opacity = OpacityOfAlpha(options.alpha);
        if (options.highQuality != 0) {
            if (slot.layers != nullptr) {
                // Asked before the output is fetched, since the answer decides which call supplies
                // it.
                const bool overwrites = slot.layers->Overwrites(slot.item, canvas.output.size(),
                                                                picture, source, matrix, opacity);
                slot.layers->Draw(slot.item,
                                  overwrites ? OverwrittenOutput(canvas) : OutputPicture(canvas),
                                  picture, source, matrix, opacity);
            } else {
                DrawBicubic(OutputPicture(canvas), picture, source, matrix, opacity);
            }
            return;
        }
        QImage& output = OutputPicture(canvas);
        if (slot.layers != nullptr) {
            slot.layers->DrawSmooth(slot.item, output, picture, source, matrix, opacity);
        } else {
            DrawSmoothReference(output, picture, source, matrix, opacity);
        }
    } catch (const CAppException&) {
        // Keeps the specific text of such an exception; other types get the general one below.
        throw;
    } catch (...) {
        throw CAppException(kDrawBitmapCaught);
    }
}

void drawBufferAnimItem(FrameCanvas& canvas, float x, float y, float w, float h,
                        const DrawOptions& options, uint8_t zoomed, QTransform& matrix) {
    const ScaleXY f = canvas.frameFromScript;
    // With f = 0.5, x = 100 and w = 200 select 100 frame pixels from 50 on. Passing true for
    // pictureScale brings them back to script units.
    const QRectF source(x * f.x, y * f.y, w * f.x, h * f.y);
    DrawBitmap(canvas, zoomed != 0 ? ZoomedFrame(canvas) : FramePicture(canvas), source, options,
               matrix, true);
}

}  // namespace zorvik
