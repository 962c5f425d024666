/*
 * Builds an item's transform by multiplying small matrices in a fixed order, each acting on the
 * result of those before it. calcMatrix starts in the item's own box and ends with the parent's
 * transform, so reordering its steps moves the item; AppendFollowZoom extends an already built
 * matrix in place.
 */
#include "zorvik/engine/draw/item_matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/exceptions.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
constexpr float kMinimumFactor = 0.01f;

QTransform Translation(float x, float y) {
    return QTransform(1, 0, 0, 1, x, y);
}
QTransform Scaling(float x, float y) {
    return QTransform(x, 0, 0, y, 0, 0);
}

QTransform Rotation(float degrees) {
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    return QTransform(c, s, -s, c, 0, 0);
}
}  // namespace

QTransform calcMatrix(const QTransform* parent, const ItemMatrixArgs& a) {
    try {
        QTransform m;
        if (a.flipH == 1) {
            // Mirroring about x = 0 and moving by w keeps the box in place: with w = 100, x = 30
            // lands on 70.
            m *= QTransform(-1, 0, 0, 1, a.w, 0);
        }
        if (a.flipV == 1) {
            m *= QTransform(1, 0, 0, -1, 0, a.h);
        }
        if (a.centre != 0) {
            m *= Translation(a.w * -0.5f, a.h * -0.5f);
        }
        // The floor also replaces zero and negative factors, so scaling cannot mirror an item: -2
        // becomes 0.01.
        m *= Scaling(std::max(a.sx, kMinimumFactor), std::max(a.sy, kMinimumFactor));
        m *= QTransform(1, a.shearY, a.shearX, 1, 0, 0);
        m *= Translation(-a.cx, -a.cy);
        m *= Rotation(a.angle);
        m *= Translation(a.cx, a.cy);
        m *= Translation(a.tx, a.ty);
        if (parent != nullptr) {
            m *= *parent;
        }
        return m;
    } catch (...) {
        throw CAppException(kMatrixCaught);
    }
}

void AppendFollowZoom(QTransform& matrix, const RectF& zoom) {
    matrix *= Translation(-zoom.x, -zoom.y);
    matrix *= Scaling(std::max(320.0f / zoom.width, kMinimumFactor),
                      std::max(240.0f / zoom.height, kMinimumFactor));
}

}  // namespace zorvik
