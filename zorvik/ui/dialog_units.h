// Dialog units: a dialog's layout unit, derived from its font as the window system of the skin's
// reference does it. A horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace zorvik {

struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

// The average width of the 52 letters A-Z and a-z, rounded, and the line height of the font.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The rectangle (left, top, right, bottom in dialog units) in pixels.
QRect MapDialogRect(const DialogBaseUnits& units, int left, int top, int right, int bottom);

// The skin's scale: 200 x 200 dialog units in pixels divided by the skin's reference (300, 325).
struct SkinScale {
    double x = 1.0;
    double y = 1.0;
};
SkinScale SkinScaleFor(const DialogBaseUnits& units);

// A size given in pixels of the skin's reference (a dialog template's size) at the scale.
QSize ScaledSize(QSize reference, const SkinScale& scale);

}  // namespace zorvik
