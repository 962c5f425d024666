// The transformed pictures of the items, kept from one frame to the next: an item that draws the
// same picture content through the same matrix with the same quality onto a frame of the same
// size as in its last draw blends its kept layer instead of sampling the picture again, so a still
// card or sticker costs one blend per frame. Any change drops the layer. An item's first draw
// after a change samples straight onto the frame (an item that moves every frame never pays for
// a layer); its second identical draw makes the layer. High quality keeps the bicubic samples
// before opacity (an alpha change keeps the layer); bilinear keeps what QPainter's smooth
// transform left on a clear picture with the item's opacity (premultiplied_layer.h), so its
// opacity is part of what must stay. Engine thread only.
#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <map>

#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/engine/draw/premultiplied_layer.h"

namespace zorvik {

class CItemLayers {
public:
    // What draws: a picture item (the script's object and the picture it draws) or a snapshot
    // (its handle), and which of its draws in a frame this is (a script may draw one picture
    // several times a frame, each in its own place: each draw keeps its own layer).
    struct Item {
        uintptr_t owner = 0;
        uintptr_t picture = 0;
        uint32_t occurrence = 0;
        auto operator<=>(const Item&) const = default;
    };
    static Item PictureItem(const void* item, const void* container, uint32_t occurrence = 0) {
        return {reinterpret_cast<uintptr_t>(item), reinterpret_cast<uintptr_t>(container),
                occurrence};
    }
    static Item Snapshot(uint32_t handle, uint32_t occurrence = 0) {
        return {0, handle, occurrence};
    }

    // All layers together hold at most kMaxPixels pixels, and at most kMaxItems items are
    // remembered; beyond either the least recently drawn go.
    static constexpr size_t kMaxPixels = size_t{4} << 20;
    static constexpr size_t kMaxItems = 512;

    // DrawBicubic(target, picture, source, matrix, opacity), through the item's layer when its last
    // draw had the same picture content (QImage::cacheKey), source rectangle, matrix and target
    // size.
    void Draw(Item item, QImage& target, const QImage& picture, const QRectF& source,
              const QTransform& matrix, float opacity);
    // True when Draw with these values would copy the item's kept layer over every pixel of a
    // target of `targetSize` (its samples opaque everywhere, at full opacity), so the target's
    // pixels are not read.
    bool Overwrites(Item item, QSize targetSize, const QImage& picture, const QRectF& source,
                    const QTransform& matrix, float opacity) const;
    // QPainter's smooth drawImage of `source` of `picture` into (0, 0, source size) through
    // `matrix` with `opacity`, through the item's layer when its last draw was this one with the
    // same picture content, source rectangle, matrix, opacity and target size.
    void DrawSmooth(Item item, QImage& target, const QImage& picture, const QRectF& source,
                    const QTransform& matrix, float opacity);
    // Drops what is kept of an item, every draw of it (it is gone).
    void Forget(Item item);
    void Clear();

    size_t Samplings() const { return m_samplings; }  // draws that sampled the picture
    size_t Pixels() const { return m_pixels; }        // pixels of the layers kept

private:
    struct Entry {
        bool smooth = false;  // the last draw was bilinear
        qint64 pictureKey = 0;
        QRectF source;
        QTransform matrix;
        QSize targetSize;
        float opacity = 0;      // of a bilinear draw
        bool rendered = false;  // the layer holds the draw
        bool covers = false;    // its opaque runs cover the whole target (bicubic only)
        BicubicLayer layer;
        PremultipliedLayer smoothLayer;
        uint64_t lastUse = 0;
        size_t Pixels() const { return layer.pixels.size() + smoothLayer.pixels.size(); }
    };
    // Whether the draw is the entry's last one.
    static bool Same(const Entry& entry, bool smooth, QSize targetSize, const QImage& picture,
                     const QRectF& source, const QTransform& matrix, float opacity);
    // The item's entry, emptied and set to the draw when the draw differs from its last one.
    // Returns whether it was set so.
    bool Change(Entry& entry, bool smooth, const QImage& target, const QImage& picture,
                const QRectF& source, const QTransform& matrix, float opacity);
    void Trim();

    std::map<Item, Entry> m_items;
    size_t m_pixels = 0;
    size_t m_samplings = 0;
    uint64_t m_uses = 0;
    CLayerCanvas m_canvas;
};

// QPainter's smooth drawImage as DrawBitmap draws a bilinear item (the reference of the layers).
void DrawSmoothReference(QImage& target, const QImage& picture, const QRectF& source,
                         const QTransform& matrix, float opacity);

}  // namespace zorvik
