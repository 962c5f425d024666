/*
 * Blends one picture over another in place, pixel by pixel, after bringing both to 32-bit layouts.
 * An RGB32 target keeps its format and gets its alpha byte forced to 255.
 */
#include "zorvik/engine/flash/picture_composite.h"

#include <algorithm>
#include <cstdint>

namespace zorvik {

namespace {

// round(value * factor / 255) for value, factor in 0..255.
inline uint32_t ScaleChannel(uint32_t value, uint32_t factor) {
    // Divides by 255 without a division: for 200 and 128 the product is 25728, adding its own high
    // part 100 gives 25828, and the shift leaves 100 (exactly 100.39).
    const uint32_t product = value * factor + 128;
    return (product + (product >> 8)) >> 8;
}

}  // namespace

void CompositeOver(QImage& target, const QImage& source) {
    if (target.isNull() || source.isNull()) {
        return;
    }
    const QImage premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied
                                     ? source
                                     : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool opaqueTarget = target.format() == QImage::Format_RGB32;
    if (!opaqueTarget && target.format() != QImage::Format_ARGB32_Premultiplied) {
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    const int width = std::min(target.width(), premultiplied.width());
    const int height = std::min(target.height(), premultiplied.height());
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(premultiplied.constScanLine(y));
        auto* to = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t s = from[x];
            const uint32_t keep = 255 - (s >> 24);
            // Source alpha 0: a premultiplied pixel then has no colour to add, so the target stays
            // as it is.
            if (keep == 255) {
                continue;
            }
            const uint32_t d = to[x];
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t channel =
                    ((s >> shift) & 0xFF) + ScaleChannel((d >> shift) & 0xFF, keep);
                // Without the limit, a source colour larger than its alpha could carry into the
                // next channel.
                result |= std::min<uint32_t>(channel, 255) << shift;
            }
            to[x] = opaqueTarget ? (result | 0xFF000000u) : result;
        }
    }
}

}  // namespace zorvik
