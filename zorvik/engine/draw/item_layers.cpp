/*
 * Two draw paths, bicubic and bilinear, share one map of entries. Each stamps its entry with the
 * next value of m_uses, then lets Change compare the draw with the one recorded there. A changed
 * draw goes straight to the target; a repeated one builds the layer if there is none yet and
 * blends it. m_pixels must equal the sum of Pixels() over the entries, so every place that fills,
 * empties or erases a layer adjusts it, and Trim evicts by that total and by the stamps.
 */
#include "zorvik/engine/draw/item_layers.h"

#include <QPainter>

#include "common/exceptions.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
// Matrices compared value by value (QTransform's == allows a small difference).
bool SameMatrix(const QTransform& a, const QTransform& b) {
    return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
           a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() &&
           a.m33() == b.m33();
}

// QRectF's own == is fuzzy, so the four values are compared exactly here.
bool SameRect(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// Every row of the layer one run of opaque samples over the whole target.
bool CoversTarget(const BicubicLayer& layer) {
    const int width = layer.targetSize.width();
    // A row without its run would let the target show through, so there must be one run per row.
    if (layer.area != QRect(QPoint(0, 0), layer.targetSize) ||
        layer.opaqueRuns.size() != static_cast<size_t>(layer.area.height())) {
        return false;
    }
    // With a target 1920 wide, a run of (1, 1920) fails, because column 0 would still need the
    // frame beneath.
    for (const auto& [first, end] : layer.opaqueRuns) {
        if (first != 0 || end != width) {
            return false;
        }
    }
    return true;
}
}  // namespace

bool CItemLayers::Same(const Entry& entry, bool smooth, QSize targetSize, const QImage& picture,
                       const QRectF& source, const QTransform& matrix, float opacity) {
    // Opacity counts only for bilinear entries, whose layer has it mixed in; a bicubic layer gets
    // it at blend time.
    return entry.smooth == smooth && entry.pictureKey == picture.cacheKey() &&
           entry.targetSize == targetSize && SameRect(entry.source, source) &&
           SameMatrix(entry.matrix, matrix) && (!smooth || entry.opacity == opacity);
}

bool CItemLayers::Overwrites(Item item, QSize targetSize, const QImage& picture,
                             const QRectF& source, const QTransform& matrix, float opacity) const {
    // Opacity 1 or more blends at full opacity whatever the rounding of the blend's scale.
    if (opacity < 1.0f) {
        return false;
    }
    // Looks up with find, so asking neither creates an entry nor changes its age. Until a layer
    // has been rendered the answer is false.
    const auto found = m_items.find(item);
    return found != m_items.end() && found->second.rendered && found->second.covers &&
           Same(found->second, false, targetSize, picture, source, matrix, opacity);
}

bool CItemLayers::Change(Entry& entry, bool smooth, const QImage& target, const QImage& picture,
                         const QRectF& source, const QTransform& matrix, float opacity) {
    const qint64 pictureKey = picture.cacheKey();
    // A new entry never matches: its default QSize is -1 x -1, which no QImage has.
    if (Same(entry, smooth, target.size(), picture, source, matrix, opacity)) {
        return false;
    }
    // Must come before the layers are emptied, since Pixels() reads their sizes; afterwards it
    // would subtract 0 and the total would stay too high.
    m_pixels -= entry.Pixels();
    entry.layer = {};
    entry.smoothLayer = {};
    entry.rendered = false;
    entry.covers = false;
    entry.smooth = smooth;
    entry.pictureKey = pictureKey;
    entry.source = source;
    entry.matrix = matrix;
    entry.targetSize = target.size();
    entry.opacity = opacity;
    // Counts the sampling that the caller does itself on a true result.
    ++m_samplings;
    return true;
}

void CItemLayers::Draw(Item item, QImage& target, const QImage& picture, const QRectF& source,
                       const QTransform& matrix, float opacity) {
    Entry& entry = m_items[item];
    entry.lastUse = ++m_uses;
    if (Change(entry, false, target, picture, source, matrix, opacity)) {
        DrawBicubic(target, picture, source, matrix, opacity);
        // No layer was added, but a new entry may have pushed the map past kMaxItems.
        Trim();
        return;
    }
    if (!entry.rendered) {
        RenderBicubic(entry.layer, target.size(), picture, source, matrix);
        entry.rendered = true;
        entry.covers = CoversTarget(entry.layer);
        m_pixels += entry.layer.pixels.size();
        ++m_samplings;
        // The entry reference survives this call: it carries the newest stamp, which Trim skips,
        // and erasing other map nodes does not move it.
        Trim();
    }
    BlendBicubicLayer(target, entry.layer, opacity);
}

void CItemLayers::DrawSmooth(Item item, QImage& target, const QImage& picture, const QRectF& source,
                             const QTransform& matrix, float opacity) {
    Entry& entry = m_items[item];
    entry.lastUse = ++m_uses;
    if (Change(entry, true, target, picture, source, matrix, opacity)) {
        DrawSmoothReference(target, picture, source, matrix, opacity);
        Trim();
        return;
    }
    if (!entry.rendered) {
        // Every pixel the picture can reach: its rectangle through the matrix, a pixel wider.
        const QRect area = matrix.mapRect(QRectF(0, 0, source.width(), source.height()))
                               .toAlignedRect()
                               .adjusted(-1, -1, 1, 1) &
                           target.rect();
        QImage& clear = m_canvas.Prepare(target, area);
        if (clear.isNull()) {  // no memory for the layer: draw as the first time
            DrawSmoothReference(target, picture, source, matrix, opacity);
            // rendered stays false, so the next identical draw tries for a layer again.
            return;
        }
        // Opacity is applied here, which is why the final blend takes none.
        DrawSmoothReference(clear, picture, source, matrix, opacity);
        m_canvas.Read(area, entry.smoothLayer);
        entry.rendered = true;
        m_pixels += entry.smoothLayer.pixels.size();
        ++m_samplings;
        Trim();
    }
    BlendPremultipliedLayer(target, entry.smoothLayer);
}

void CItemLayers::Forget(Item item) {
    // Keys sort by owner, picture, then occurrence, so all draws of an item are adjacent from
    // occurrence 0. Forgetting handle 7 with occurrence 2 also removes its occurrences 0 and 1.
    auto it = m_items.lower_bound({item.owner, item.picture, 0});
    while (it != m_items.end() && it->first.owner == item.owner &&
           it->first.picture == item.picture) {
        m_pixels -= it->second.Pixels();
        it = m_items.erase(it);
    }
}

void CItemLayers::Clear() {
    m_items.clear();
    m_pixels = 0;
    m_canvas = CLayerCanvas();
}

void DrawSmoothReference(QImage& target, const QImage& picture, const QRectF& source,
                         const QTransform& matrix, float opacity) {
    QPainter painter(&target);
    if (!painter.isActive()) {
        throw CAppException(kDrawBitmapFailed);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(matrix);
    painter.setOpacity(opacity);
    painter.drawImage(QRectF(0, 0, source.width(), source.height()), picture, source);
}

// Drops the least recently drawn items while the layers or the items exceed their bounds; the one
// drawn last stays, whatever its size.
void CItemLayers::Trim() {
    // Two layers of 2560 x 1440 make 7372800 pixels, over the 4194304 allowed, so the older one
    // goes.
    while (m_pixels > kMaxPixels || m_items.size() > kMaxItems) {
        auto oldest = m_items.end();
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->second.lastUse != m_uses &&
                (oldest == m_items.end() || it->second.lastUse < oldest->second.lastUse)) {
                oldest = it;
            }
        }
        // Only the entry just drawn is left, so the loop ends even if it alone exceeds the bound.
        if (oldest == m_items.end()) {
            return;
        }
        m_pixels -= oldest->second.Pixels();
        m_items.erase(oldest);
    }
}

}  // namespace zorvik
