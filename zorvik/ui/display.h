// Whether the program's windows can be seen: false on Qt's offscreen and minimal platforms (no
// display at all, or a run that nobody watches), where a box that waits for a click would wait
// for ever.
#pragma once

class QRegion;
class QWidget;

namespace zorvik {

bool HasDisplay();

// Brings `window` above the other windows. Without a display there is no stack of windows (the
// platform would only warn that it cannot raise one): nothing happens to a window there. A child
// widget is raised among its siblings on every platform.
void RaiseWindow(QWidget& window);

// Shapes `window` to `shape`. Without a display there is nothing to shape (the platform would only
// warn that it cannot): the window keeps no mask there.
void ShapeWindow(QWidget& window, const QRegion& shape);

}  // namespace zorvik
