// CSkin: the look of the main window, read from skins/skin.cfg: three page backgrounds with
// per-pixel alpha and twelve buttons in three states, with mouse tracking, tooltips and clicks.
#pragma once

#include <QBrush>
#include <QImage>
#include <QRegion>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "resources/resource_ids.h"
#include "zorvik/ui/skin/skin_element.h"
#include "zorvik/ui/skin/skin_image.h"

class QEvent;
class QPainter;
class QWidget;

namespace zorvik {

class CSkin {
public:
    // Loads a string-table text by id (the tooltips).
    using StringLoader = std::function<QString(int id)>;

    CSkin();
    ~CSkin();
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // Binds every picture to skin.cfg in the application's skins folder.
    void ReadConfigurationFile(const std::string& fileName);
    // The same from an explicit folder (ending without a separator).
    void ReadConfigurationFileIn(const std::string& folder, const std::string& fileName);
    // Loads every picture at the scale and makes the tooltips.
    void Create(const StringLoader& strings, QWidget* parent, double scaleX, double scaleY);

    void SetBackground(int commandId);
    void SetAnimButtonCount(int count);
    int GetWidth() const;
    int GetHeight() const;
    int Background() const { return m_background; }

    // The current background drawn at its place on a transparent picture of the skin's size.
    QImage BackgroundImage() const;
    // Fully opaque pixels of the current background.
    QRegion CreateRegion() const;
    QBrush CreateBackgroundBrush() const;
    void DrawButtons(QPainter& painter) const;

    // Where a click on a button goes (WM_COMMAND with the button's command id), at once.
    using CommandSink = std::function<void(int commandId)>;
    void SetCommandSink(CommandSink sink) { m_command = std::move(sink); }

    // The window calls this first for every event; true when the skin handled it.
    bool HandleMessage(QWidget* window, QEvent* event);
    // UM_SET_ANIM_IMAGE: the picture at `path` (UTF-8) for state `state` of animation button
    // `buttonId` (1044 .. 1049), rescaled to the skin's picture; false for any other button.
    bool SetAnimImage(int state, int buttonId, const std::string& path);
    CSkinElement* HitTest(int x, int y) const;
    void GetAnimButtonRect(int commandId, QRect& rect) const;

    CSkinElement& Element(int index) { return *m_elements[index]; }
    const CSkinElement* Hot() const { return m_hot; }
    const CSkinElement* Pressed() const { return m_pressed; }

private:
    void UpdateAnimButtonVisibility();
    const SkinImage& CurrentBackground() const;
    void Invalidate(QWidget* window, const CSkinElement& element) const;
    bool OnMouseMove(QWidget* window, int x, int y);

    double m_width = 0, m_height = 0;
    double m_scaleX = 1.0, m_scaleY = 1.0;
    std::array<SkinImage, 3> m_backgrounds;
    int m_background = kCmdRedPage;
    std::array<std::unique_ptr<CSkinElement>, 12> m_elements;
    int m_animButtonCount = 6;
    CSkinElement* m_hot = nullptr;
    CSkinElement* m_pressed = nullptr;
    CommandSink m_command;
};

}  // namespace zorvik
