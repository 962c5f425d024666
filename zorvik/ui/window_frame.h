// Where a shown top-level window and the window manager's frame around it are on the X server at
// this moment. Qt keeps its own idea of the frame, taken once after the window manager reparents
// the window: taken while the manager still builds the frame (a window of 1 x 1 at first), it
// stays wrong. The server's answer is always the current one.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace zorvik {

// The window itself, in root coordinates. Empty when not on X11 or not shown.
QRect ServerGeometry(const QWidget& window);

// The frame: the window below the root that holds `window`, border included, in root
// coordinates; empty when there is none (no window manager, not framed yet). Nothing when the
// program is not on X11 (no server to ask).
std::optional<QRect> ServerFrame(const QWidget& window);

}  // namespace zorvik
