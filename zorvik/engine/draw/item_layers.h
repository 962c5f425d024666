// The transformed pictures of the items drawn with high quality, kept from one frame to the next:
// an item that draws the same picture content through the same matrix onto a frame of the same
// size as in its last draw blends its kept layer instead of sampling the picture again, so a still
// card or sticker costs one blend per frame. Any change drops the layer. An item's first draw
// after a change samples straight onto the frame (an item that moves every frame never pays for
// a layer); its second identical draw makes the layer. Engine thread only.
#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <map>

#include "zorvik/engine/draw/bicubic.h"

namespace zorvik {

class CItemLayers {
public:
    // What draws: a picture item (the script's object and the picture it draws) or a snapshot
    // (its handle).
    struct Item {
        uintptr_t owner = 0;
        uintptr_t picture = 0;
        auto operator<=>(const Item&) const = default;
    };
    static Item PictureItem(const void* item, const void* container) {
        return {reinterpret_cast<uintptr_t>(item), reinterpret_cast<uintptr_t>(container)};
    }
    static Item Snapshot(uint32_t handle) { return {0, handle}; }

    // All layers together hold at most kMaxPixels pixels, and at most kMaxItems items are
    // remembered; beyond either the least recently drawn go.
    static constexpr size_t kMaxPixels = size_t{4} << 20;
    static constexpr size_t kMaxItems = 512;

    // DrawBicubic(target, picture, source, matrix, opacity), through the item's layer when its last
    // draw had the same picture content (QImage::cacheKey), source rectangle, matrix and target
    // size.
    void Draw(Item item, QImage& target, const QImage& picture, const QRectF& source,
              const QTransform& matrix, float opacity);
    // Drops what is kept of an item (it stopped drawing with high quality, or it is gone).
    void Forget(Item item);
    void Clear();

    size_t Samplings() const { return m_samplings; }  // draws that sampled the picture
    size_t Pixels() const { return m_pixels; }        // pixels of the layers kept

private:
    struct Entry {
        qint64 pictureKey = 0;
        QRectF source;
        QTransform matrix;
        QSize targetSize;
        bool rendered = false;  // `layer` holds the draw
        BicubicLayer layer;
        uint64_t lastUse = 0;
    };
    void Trim();

    std::map<Item, Entry> m_items;
    size_t m_pixels = 0;
    size_t m_samplings = 0;
    uint64_t m_uses = 0;
};

}  // namespace zorvik
