#include "zorvik/engine/draw/text_layers.h"

#include <algorithm>
#include <cstring>

#include "zorvik/engine/draw/pixel_kernels.h"

namespace zorvik {

namespace {
bool SameMatrix(const QTransform& a, const QTransform& b) {
    return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
           a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() &&
           a.m33() == b.m33();
}

void BlendPass(QImage& target, const TextPass& pass) {
    const int width = pass.area.width();
    for (int row = 0; row < pass.area.height(); ++row) {
        auto* out =
            reinterpret_cast<uint32_t*>(target.scanLine(pass.area.top() + row)) + pass.area.left();
        RasterSourceOverRow(out, &pass.pixels[static_cast<size_t>(row) * width],
                            static_cast<size_t>(width));
    }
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

QImage& CPassCanvas::Prepare(const QImage& target, const QRect& area) {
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
    const QRect clear = area & m_picture.rect();
    for (int y = clear.top(); y <= clear.bottom(); ++y) {
        std::memset(reinterpret_cast<uint32_t*>(m_picture.scanLine(y)) + clear.left(), 0,
                    static_cast<size_t>(clear.width()) * 4);
    }
    return m_picture;
}

void CPassCanvas::Read(const QRect& area, TextPass& pass) const {
    const QRect within = area & m_picture.rect();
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
        while (row[last] == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (left > right) {
        pass.area = QRect();
        pass.pixels.clear();
        return;
    }
    pass.area = QRect(QPoint(left, top), QPoint(right, bottom));
    const size_t width = static_cast<size_t>(pass.area.width());
    pass.pixels.resize(width * static_cast<size_t>(pass.area.height()));
    for (int y = top; y <= bottom; ++y) {
        std::memcpy(&pass.pixels[static_cast<size_t>(y - top) * width],
                    reinterpret_cast<const uint32_t*>(m_picture.constScanLine(y)) + left,
                    width * 4);
    }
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
        entry->rendering = {};
        throw;
    }
    ++m_renders;
    entry->key = key;
    entry->lastStep = m_step;
    entry->lastUse = m_uses;
    Trim();
    const auto made = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.lastUse == m_uses; });
    return made->rendering;
}

void CTextLayers::NextStep() {
    ++m_step;
    std::erase_if(m_entries, [&](const Entry& e) { return e.lastStep + kStepsKept < m_step; });
}

void CTextLayers::Clear() {
    m_entries.clear();
    m_canvas = CPassCanvas();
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
        if (oldest == m_entries.end()) {
            return;
        }
        m_entries.erase(oldest);
    }
}

void BlendTextRendering(QImage& target, const TextRendering& rendering) {
    BlendPass(target, rendering.shadow);
    BlendPass(target, rendering.text);
}

}  // namespace zorvik
