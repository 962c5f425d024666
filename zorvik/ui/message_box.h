// The program's message boxes. They keep the size their text gives them (a box can be neither
// resized nor maximised) and open where the user is looking: centred over a visible owner, near
// an anchor (the tray icon a menu command came from) when one is given, else centred on the
// screen that holds the pointer.
#pragma once

#include <QMessageBox>
#include <QRect>
#include <QTimer>

namespace zorvik {

class CMessageBox : public QMessageBox {
public:
    CMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                QMessageBox::StandardButtons buttons, QWidget* owner = nullptr);

    // Opens the box next to `anchor` (global coordinates); an empty rectangle means the anchor
    // is not known.
    void SetAnchor(QRect anchor) { m_anchor = anchor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Whether this box chooses its place (else Qt centres it over its owner).
    bool PlacesItself() const;
    // Moves the box so that its frame of `frameSize` is where it belongs; `correction` is what
    // Qt's idea of the frame's place is off by.
    void Place(QSize frameSize, QPoint correction = {});
    void PlaceWithFrame();

    QRect m_anchor;
    // The window manager's frame is known only a moment after the box is mapped, and no event
    // tells when: the box looks for it every few milliseconds and is placed again with it, until
    // the frame has kept its size for a while (or no frame came).
    QTimer m_frameWatch;
    int m_frameLooks = 0;
    int m_steadyFrameLooks = 0;
    QSize m_placedFrame;  // the frame's size the box was last placed with; empty: none yet
};

// Where a box of `size` goes next to `anchor` inside `area`: below an anchor in the upper half
// of the area, above one in the lower half; its right edge on the anchor's in the right half,
// its left edge on the anchor's in the left half; moved inside the area where it would stick
// out. Without an anchor: centred in the area.
QPoint PlaceNear(QRect anchor, QSize size, QRect area);

// The work area of the screen that holds the pointer (the primary screen's when none does).
QRect PointerScreenArea();

}  // namespace zorvik
