// Drawing pictures onto the output picture of a draw step: the common step of every picture item
// and the frame-region item.
#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstdint>

#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/item_layers.h"

namespace zorvik {

struct DrawOptions {
    uint8_t alpha = 100;      // percent; 100 and more is opaque
    uint8_t followZoom = 0;   // nonzero: the item stays on its spot of the zoomed picture
    uint8_t highQuality = 0;  // nonzero: bicubic, else bilinear
};

// The opacity of an alpha percentage: alpha x 0.01 below 100, else 1.
float OpacityOfAlpha(uint8_t alpha);

// The common drawing step. Changes `matrix` (and the change stays with the script's matrix):
// prepends the script-from-frame scale when `pictureScale` is set (pictures measured in frame
// pixels), appends the follow-zoom step when asked and the frame-from-script scale; then draws
// `source` of `picture` into (0, 0, source size) through it. Throws CAppException "Failed DrawImage
// while drawing a bitmap." when there is nothing to draw on (before scaleBuffer) or the drawing
// fails, "Caught an exception while drawing bitmap." on any other failure.
// With `layers`, the picture is an item that keeps its transformed picture there between frames
// (item_layers.h), in either quality.
struct ItemLayerSlot {
    CItemLayers* layers = nullptr;
    CItemLayers::Item item;
};
void DrawBitmap(FrameCanvas& canvas, const QImage& picture, const QRectF& source,
                const DrawOptions& options, QTransform& matrix, bool pictureScale,
                const ItemLayerSlot& slot = {});

// basic_anim's drawBufferAnimItem: the rectangle (x, y, w, h) in script coordinates of the frame
// (or of the zoomed frame when `zoomed` is nonzero).
void drawBufferAnimItem(FrameCanvas& canvas, float x, float y, float w, float h,
                        const DrawOptions& options, uint8_t zoomed, QTransform& matrix);

}  // namespace zorvik
