/*
 * Captures what a painter leaves on a clear picture and blends it onto a target later, as often as
 * needed. The order is Prepare, paint, Read with the same area, then BlendPremultipliedLayer. The
 * canvas keeps its picture between uses and clears just the requested area, so pixels outside it
 * may be leftovers and must not be painted on or read.
 */
#include "zorvik/engine/draw/premultiplied_layer.h"

#include <algorithm>
#include <cstring>

#include "zorvik/engine/draw/pixel_kernels.h"

namespace zorvik {

QImage& CLayerCanvas::Prepare(const QImage& target, const QRect& area) {
    if (m_picture.size() != target.size() ||
        m_picture.format() != QImage::Format_ARGB32_Premultiplied ||
        m_picture.dotsPerMeterX() != target.dotsPerMeterX() ||
        m_picture.dotsPerMeterY() != target.dotsPerMeterY()) {
        m_picture = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
        if (m_picture.isNull()) {
            return m_picture;
        }
        m_picture.setDotsPerMeterX(target.dotsPerMeterX());
        m_picture.setDotsPerMeterY(target.dotsPerMeterY());
    }
    // An area wholly outside the picture leaves an empty rectangle whose bottom is above its top,
    // so the loop does not run.
    const QRect clear = area & m_picture.rect();
    for (int y = clear.top(); y <= clear.bottom(); ++y) {
        std::memset(reinterpret_cast<uint32_t*>(m_picture.scanLine(y)) + clear.left(), 0,
                    static_cast<size_t>(clear.width()) * 4);
    }
    return m_picture;
}

void CLayerCanvas::Read(const QRect& area, PremultipliedLayer& layer) const {
    const QRect within = area & m_picture.rect();
    // The bounds start inside out, so the first row with ink sets them: for columns 10 to 19, left
    // starts at 20 and right at 9. If left is still beyond right after the scan, nothing was
    // drawn.
    int left = within.right() + 1, right = within.left() - 1;
    int top = within.bottom() + 1, bottom = within.top() - 1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(m_picture.constScanLine(y));
        int first = within.left();
        while (first <= within.right() && row[first] == 0) {
            ++first;
        }
        if (first > within.right()) {
            continue;
        }
        int last = within.right();
        // Needs no bounds check, since row[first] is known to be nonzero and stops it.
        while (row[last] == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (left > right) {
        layer.area = QRect();
        layer.pixels.clear();
        return;
    }
    layer.area = QRect(QPoint(left, top), QPoint(right, bottom));
    const size_t width = static_cast<size_t>(layer.area.width());
    layer.pixels.resize(width * static_cast<size_t>(layer.area.height()));
    for (int y = top; y <= bottom; ++y) {
        std::memcpy(&layer.pixels[static_cast<size_t>(y - top) * width],
                    reinterpret_cast<const uint32_t*>(m_picture.constScanLine(y)) + left,
                    width * 4);
    }
}

// Does no clipping: the layer's area must lie within the target. An empty layer has height 0 and
// changes nothing.
void BlendPremultipliedLayer(QImage& target, const PremultipliedLayer& layer) {
    const int width = layer.area.width();
    for (int row = 0; row < layer.area.height(); ++row) {
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(layer.area.top() + row)) +
                    layer.area.left();
        RasterSourceOverRow(out, &layer.pixels[static_cast<size_t>(row) * width],
                            static_cast<size_t>(width));
    }
}

}  // namespace zorvik
