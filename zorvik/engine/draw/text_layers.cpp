/*
 * Keeps finished text renderings in a small table and blends them onto frames. Find scans the
 * table for an equal key and, on a miss, has the caller's function render into a new or recycled
 * entry. Two counters drive removal: m_uses orders entries by last draw, m_step dates them by draw
 * step. A reference from Find points into the table, so it holds only until the next Find,
 * NextStep or Clear.
 */
#include "zorvik/engine/draw/text_layers.h"

#include <algorithm>
#include <cstring>

namespace zorvik {

namespace {
// Exact comparison of all nine coefficients: a text moved by a fraction of a pixel is another
// text.
bool SameMatrix(const QTransform& a, const QTransform& b) {
    return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
           a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() &&
           a.m33() == b.m33();
}

size_t PixelsOf(const TextRendering& r) {
    return r.shadow.pixels.size() + r.text.pixels.size();
}
}  // namespace

bool TextLayerKey::operator==(const TextLayerKey& o) const {
    return text == o.text && fontName == o.fontName && size == o.size && width == o.width &&
           height == o.height && style == o.style && hAlign == o.hAlign && vAlign == o.vAlign &&
           trimming == o.trimming && red == o.red && green == o.green && blue == o.blue &&
           alpha == o.alpha && shadow == o.shadow && SameMatrix(matrix, o.matrix) &&
           targetSize == o.targetSize && targetFormat == o.targetFormat;
}

const TextRendering& CTextLayers::Find(const TextLayerKey& key, const Render& render) {
    ++m_uses;
    for (Entry& entry : m_entries) {
        if (entry.key == key) {
            entry.lastStep = m_step;
            entry.lastUse = m_uses;
            return entry.rendering;
        }
    }
    // A new entry, or the least recently drawn one's memory when the table is full.
    Entry* entry = nullptr;
    if (m_entries.size() < kMaxEntries) {
        m_entries.reserve(kMaxEntries);
        entry = &m_entries.emplace_back();
    } else {
        entry = &*std::min_element(
            m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    }
    entry->key = TextLayerKey{};  // unusable until the rendering is whole
    try {
        render(entry->rendering, m_canvas);
    } catch (...) {
        // The slot stays in the table, empty and with its old lastUse (0 if new), so a full table
        // recycles it early.
        entry->rendering = {};
        throw;
    }
    ++m_renders;
    entry->key = key;
    entry->lastStep = m_step;
    entry->lastUse = m_uses;
    Trim();
    // Trim may have erased entries and shifted the rest, so `entry` can no longer be used. The use
    // number is unique to this call, and Trim spares the entry that carries it.
    const auto made = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.lastUse == m_uses; });
    return made->rendering;
}

void CTextLayers::NextStep() {
    ++m_step;
    // An entry last drawn in step 10 survives step 100 (10 + 90 is not below 100) and goes when
    // step 101 begins.
    std::erase_if(m_entries, [&](const Entry& e) { return e.lastStep + kStepsKept < m_step; });
}

void CTextLayers::Clear() {
    m_entries.clear();
    m_canvas = CLayerCanvas();
}

size_t CTextLayers::Pixels() const {
    size_t pixels = 0;
    for (const Entry& e : m_entries) {
        pixels += PixelsOf(e.rendering);
    }
    return pixels;
}

// Drops the least recently drawn renderings while all together exceed the pixel budget; the one
// drawn last stays whatever its size.
void CTextLayers::Trim() {
    const uint64_t keptUse = m_uses;
    while (Pixels() > kMaxPixels) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->lastUse != keptUse &&
                (oldest == m_entries.end() || it->lastUse < oldest->lastUse)) {
                oldest = it;
            }
        }
        // Only the entry just drawn is left, so it stays even over budget.
        if (oldest == m_entries.end()) {
            return;
        }
        m_entries.erase(oldest);
    }
}

void BlendTextRendering(QImage& target, const TextRendering& rendering) {
    BlendPremultipliedLayer(target, rendering.shadow);
    BlendPremultipliedLayer(target, rendering.text);
}

}  // namespace zorvik
