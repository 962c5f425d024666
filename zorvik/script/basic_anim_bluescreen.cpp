// The blue-screen keyer: made from the current frame, drawn as what stands in front of the
// background it learned.
#include "zorvik/engine/draw/blue_screen.h"
#include "zorvik/engine/engine_error_texts.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_capsules.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

PyObject* createBlueScreen(PyObject*, PyObject* args) noexcept {
    unsigned char tolerance;
    if (!ParseArgs(args, "B", kCreateBlueScreenBadArgs, &tolerance)) {
        return nullptr;
    }
    return WithEngine(kBlueScreenCreateFailed, [&](CMovique& engine) {
        return NewKeyerValue(zorvik::createBlueScreen(engine.Canvas(), tolerance));
    });
}

PyObject* drawBSAnimItem(PyObject*, PyObject* args) noexcept {
    PyObject *keyerValue, *matrixValue;
    unsigned char alpha, followZoom, highQuality;
    if (!ParseArgs(args, "OBBBO", kDrawBSAnimItemBadArgs, &keyerValue, &alpha, &followZoom,
                   &highQuality, &matrixValue)) {
        return nullptr;
    }
    CBlueScreen* keyer = KeyerOf(keyerValue);
    QTransform* matrix = MatrixOf(matrixValue);
    if (!keyer || !matrix) {
        return RaiseWindowsError(kDrawBSAnimItemBadArgs);
    }
    return WithEngine(kBlueScreenDrawFailed, [&](CMovique& engine) {
        // The keyer's picture is measured in frame pixels, like a snapshot or a frame region: it
        // is scaled into script coordinates first, so that a script draws it over the whole
        // picture with the identity matrix whatever the frame size.
        const ScaleXY toScript = engine.Canvas().scriptFromFrame;
        *matrix = QTransform::fromScale(toScript.x, toScript.y) * *matrix;
        DrawOptions options;
        options.alpha = alpha;
        options.followZoom = followZoom;
        options.highQuality = highQuality;
        zorvik::drawBSAnimItem(engine.Canvas(), *keyer, options, *matrix);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
