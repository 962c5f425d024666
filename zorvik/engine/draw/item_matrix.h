// Item transforms. A QTransform maps row vectors, so "appending" B to A is A * B: B acts after A.
#pragma once

#include <QTransform>
#include <cstdint>

#include "zorvik/engine/draw/frame_canvas.h"

namespace zorvik {

struct ItemMatrixArgs {
    float tx = 0, ty = 0;
    uint8_t centre = 0;
    float w = 0, h = 0;
    float sx = 1, sy = 1;
    float shearX = 0, shearY = 0;
    float angle = 0;  // degrees, clockwise on the y-down picture
    float cx = 0, cy = 0;
    uint8_t flipH = 0, flipV = 0;  // only exactly 1 mirrors
};

// basic_anim's calcMatrix: flips, centring, scale (each factor at least 0.01), shear, rotation
// about (cx, cy), translation, then the parent's transform (when given). Throws CAppException
// "Caught an exception while calculating transform matrix." on any failure.
QTransform calcMatrix(const QTransform* parent, const ItemMatrixArgs& args);

// Appends the follow-zoom step: translate by the zoom rectangle's negated origin and scale by
// (320 / zoom width, 240 / zoom height), each factor at least 0.01.
void AppendFollowZoom(QTransform& matrix, const RectF& zoomRect);

}  // namespace zorvik
