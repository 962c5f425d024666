/*
 * Uses Qt's platform name to skip raising and masking windows where nobody can see them.
 */
#include "zorvik/ui/display.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>

namespace zorvik {

bool HasDisplay() {
    // The name is empty before the application object exists, which counts as no display.
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

void RaiseWindow(QWidget& window) {
    if (HasDisplay() || !window.isWindow())
        window.raise();
}

void ShapeWindow(QWidget& window, const QRegion& shape) {
    if (HasDisplay())
        window.setMask(shape);
}

}  // namespace zorvik
