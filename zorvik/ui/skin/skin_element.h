// CSkinElement: one button of the skin, with a picture for each of its three states.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "zorvik/ui/skin/skin_image.h"

class QWidget;

namespace zorvik {

enum SkinButtonState { kStateIdle = 0, kStateHighlighted = 1, kStatePressed = 2 };

class CSkinElement {
public:
    CSkinElement(int commandId, std::optional<int> tooltipId, std::array<std::string, 3> names);
    virtual ~CSkinElement() = default;

    // Binds the three pictures to their entries of the configuration text.
    virtual void Load(const std::string& pictureFolder, const std::string& configText);
    // Loads the pictures at the scale; the element's rectangle is the highlighted picture's.
    virtual void Create(QWidget* parent, double scaleX, double scaleY,
                        std::optional<QString> tooltip);
    // Replaces the picture of one state (0..2); other states do nothing.
    virtual void SetStateImage(int state, const std::string& path);
    virtual bool HitTest(int x, int y) const;

    // (x truncated - 1, y truncated - 1) to (ceil(x + width) + 1, ceil(y + height) + 1).
    QRect InvalidationRect() const;
    // The element's rectangle truncated toward zero (the tooltip's area).
    QRect ToolRect() const;

    const SkinImage& Image(int state) const { return m_images[state]; }
    int CommandId() const { return m_commandId; }
    std::optional<int> TooltipId() const { return m_tooltipId; }
    const std::optional<QString>& Tooltip() const { return m_tooltip; }
    int State() const { return m_state; }
    void SetState(int state) { m_state = state; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    double X() const { return m_x; }
    double Y() const { return m_y; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }

private:
    int m_commandId;
    std::optional<int> m_tooltipId;
    std::optional<QString> m_tooltip;
    std::array<SkinImage, 3> m_images;
    bool m_visible = true;
    double m_width = 0, m_height = 0, m_x = 0, m_y = 0;
    int m_state = kStateIdle;
};

}  // namespace zorvik
