// The frame's geometry in script coordinates, as the engine published it for this frame.
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

namespace {

// Four format units without parentheses still make one Python tuple, so a script gets (x, y,
// width, height) as floats. The last two are extents, not the right and bottom edges: (10, 20,
// 100, 50) ends at x 110 and y 70.
PyObject* BuildRect(const RectF& rect) {
    return PyApi().Py_BuildValue("dddd", static_cast<double>(rect.x), static_cast<double>(rect.y),
                                 static_cast<double>(rect.width), static_cast<double>(rect.height));
}

// `pick` selects one rectangle and returns it by value. WithEngine finds the engine and turns an
// exception into a Python error, so each getter below only has to name its field.
template <typename Pick>
PyObject* RectOfGeometry(Pick pick) {
    return WithEngine(kGeometryCaught,
                      [&](CMovique& engine) { return BuildRect(pick(engine.Geometry())); });
}

}  // namespace

// The stored flag is reduced to exactly 0 or 1, and the script receives an int rather than a bool.
PyObject* isFaceTrackingActive(PyObject*, PyObject*) noexcept {
    return WithEngine(kGeometryCaught, [](CMovique& engine) {
        return PyApi().Py_BuildValue("B", engine.Geometry().faceTrackingActive != 0 ? 1 : 0);
    });
}

PyObject* getFastFaceLocation(PyObject*, PyObject*) noexcept {
    return RectOfGeometry([](const FrameGeometry& g) { return g.fastFaceLocation; });
}

PyObject* getSlowFaceLocation(PyObject*, PyObject*) noexcept {
    return RectOfGeometry([](const FrameGeometry& g) { return g.slowFaceLocation; });
}

PyObject* getCalculatedZoom(PyObject*, PyObject*) noexcept {
    return RectOfGeometry([](const FrameGeometry& g) { return g.calculatedZoom; });
}

PyObject* getBufferRect(PyObject*, PyObject*) noexcept {
    return RectOfGeometry([](const FrameGeometry& g) { return g.bufferRect; });
}

}  // namespace basic_anim

}  // namespace zorvik
