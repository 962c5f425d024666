/*
 * Turns a font into dialog base units, maps dialog units to pixels with them, and derives the
 * skin's scale from a sample rectangle.
 */
#include "zorvik/ui/dialog_units.h"

#include <QFontMetrics>
#include <cmath>

namespace zorvik {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves round up: a total width of 338 gives 338 / 26 = 13 and (13 + 1) / 2 = 7.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogBaseUnits& units, int left, int top, int right, int bottom) {
    const auto mapX = [&](int v) { return v * units.x / 4; };
    const auto mapY = [&](int v) { return v * units.y / 8; };
    return QRect(QPoint(mapX(left), mapY(top)), QPoint(mapX(right) - 1, mapY(bottom) - 1));
}

SkinScale SkinScaleFor(const DialogBaseUnits& units) {
    // Units of 6 by 13 give 300 by 325 pixels here, a scale of exactly 1.
    const QRect pixels = MapDialogRect(units, 0, 0, 200, 200);
    // right and bottom of the mapped rectangle (exclusive, as the window system gives them)
    return {(pixels.right() + 1) / 300.0, (pixels.bottom() + 1) / 325.0};
}

QSize ScaledSize(QSize reference, const SkinScale& scale) {
    return {static_cast<int>(std::ceil(reference.width() * scale.x)),
            static_cast<int>(std::ceil(reference.height() * scale.y))};
}

}  // namespace zorvik
