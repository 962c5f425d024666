/*
 * Keeps one button's state and its three pictures, and hands their binding, loading and hit
 * testing to SkinImage. Load comes before Create, and Create before SetStateImage, because a
 * replacement is resampled to the size that loading gave. Position and size are taken from the
 * highlighted picture alone and serve drawing, repainting and tooltips.
 */
#include "zorvik/ui/skin/skin_element.h"

#include <cmath>

namespace zorvik {

CSkinElement::CSkinElement(int commandId, std::optional<int> tooltipId,
                           std::array<std::string, 3> names)
    : m_commandId(commandId), m_tooltipId(tooltipId) {
    for (int state = 0; state < 3; ++state) {
        m_images[state].name = std::move(names[state]);
    }
}

void CSkinElement::Load(const std::string& pictureFolder, const std::string& configText) {
    for (SkinImage& image : m_images) {
        image.Bind(configText, pictureFolder);
    }
}

void CSkinElement::Create(QWidget* /*parent*/, double scaleX, double scaleY,
                          std::optional<QString> tooltip) {
    for (SkinImage& image : m_images) {
        image.Load(scaleX, scaleY);
    }
    const SkinImage& highlighted = m_images[kStateHighlighted];
    m_width = highlighted.width;
    m_height = highlighted.height;
    m_x = highlighted.x;
    m_y = highlighted.y;
    m_tooltip = std::move(tooltip);
}

void CSkinElement::SetStateImage(int state, const std::string& path) {
    if (state < 0 || state > 2) {
        return;
    }
    m_images[state].Replace(path);
}

bool CSkinElement::HitTest(int x, int y) const {
    if (!m_visible) {
        return false;
    }
    int state = m_state;
    // A button with no idle picture shows only the background, so the highlighted picture stands
    // in to let the pointer find it.
    if (state == kStateIdle && !m_images[kStateIdle].found) {
        state = kStateHighlighted;
    }
    return m_images[state].HitTest(x, y);
}

// With x 10.5 and width 20.2 the columns are 9 to 31. QRect includes its second corner, hence the
// - 1 on right and bottom.
QRect CSkinElement::InvalidationRect() const {
    const int left = static_cast<int>(m_x) - 1, top = static_cast<int>(m_y) - 1;
    const int right = CeilNonNegative(m_x + m_width) + 1;
    const int bottom = CeilNonNegative(m_y + m_height) + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect CSkinElement::ToolRect() const {
    const int left = static_cast<int>(m_x), top = static_cast<int>(m_y);
    const int right = static_cast<int>(m_x + m_width), bottom = static_cast<int>(m_y + m_height);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace zorvik
