#include "zorvik/ui/display.h"

#include <QGuiApplication>

namespace zorvik {

bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

}  // namespace zorvik
