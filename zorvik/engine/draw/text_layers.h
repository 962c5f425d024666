// The rendered texts of text items, kept from one frame to the next: a text drawn with the same
// words, font, size, style, box, colour, alpha, shadow and matrix onto a frame of the same size
// and format as a text drawn before blends what that draw left instead of laying the text out and
// filling its glyphs again, so a still caption costs one blend per frame. A text has no object of
// its own, so it is known by all of that together; a text that changes in any of it is another
// text (its old rendering goes as the least recently drawn or after kStepsKept draw steps
// without a draw). Engine thread only.
//
// What a draw leaves is kept per pass (the shadow, then the text): each pass is what QPainter
// left on a clear premultiplied picture, and blending the passes one after the other with the
// raster engine's own source-over gives the pixels of QPainter drawing on the frame (QPainter
// blends each fill with that rule, so a pixel one fill of a pass touches once is exactly the
// same; the two passes overlap everywhere and stay apart).
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zorvik/engine/draw/premultiplied_layer.h"

namespace zorvik {

struct TextRendering {
    PremultipliedLayer shadow;  // empty without a shadow
    PremultipliedLayer text;
};

// Everything a text's pixels depend on. Numbers compare value by value (a NaN is never equal, so
// such a text is rendered again each time).
struct TextLayerKey {
    std::string text, fontName;
    float size = 0, width = 0, height = 0;
    uint8_t style = 0, hAlign = 0, vAlign = 0, trimming = 0;
    uint8_t red = 0, green = 0, blue = 0, alpha = 0, shadow = 0;
    QTransform matrix;  // the final one, from text units to target pixels
    QSize targetSize;
    QImage::Format targetFormat = QImage::Format_Invalid;
    bool operator==(const TextLayerKey& other) const;
};

class CTextLayers {
public:
    static constexpr size_t kMaxEntries = 32;
    static constexpr size_t kMaxPixels = size_t{2} << 20;  // of all kept passes together
    static constexpr uint64_t kStepsKept = 90;             // three seconds at 30 frames/s

    using Render = std::function<void(TextRendering&, CLayerCanvas&)>;
    // The rendering of `key`: the kept one, or what `render` makes of it now (into memory that
    // an older rendering had, when one goes). `render` may throw; nothing is kept then.
    const TextRendering& Find(const TextLayerKey& key, const Render& render);
    // A key for the caller to fill and hand to Find: kept, so that its strings keep their memory.
    TextLayerKey& LookupKey() { return m_lookupKey; }
    // A new draw step begins: what was not drawn in the last kStepsKept steps goes.
    void NextStep();
    void Clear();

    size_t Renders() const { return m_renders; }  // renderings made
    size_t Entries() const { return m_entries.size(); }
    size_t Pixels() const;

private:
    struct Entry {
        TextLayerKey key;
        TextRendering rendering;
        uint64_t lastStep = 0, lastUse = 0;
    };
    void Trim();

    std::vector<Entry> m_entries;
    TextLayerKey m_lookupKey;
    CLayerCanvas m_canvas;
    uint64_t m_step = 0, m_uses = 0;
    size_t m_renders = 0;
};

// Blends the rendering onto `target` (Format_RGB32 or Format_ARGB32_Premultiplied, of the size
// rendered for): the shadow pass, then the text pass.
void BlendTextRendering(QImage& target, const TextRendering& rendering);

}  // namespace zorvik
