// scaleBuffer, calcMatrix and the picture items.
#include "zorvik/engine/draw/draw_bitmap.h"
#include "zorvik/engine/draw/frame_canvas.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/engine_error_texts.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_capsules.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

namespace {

// The three parameters share one type, so the compiler can't catch a swapped order; pass alpha,
// followZoom, highQuality.
DrawOptions Options(unsigned char alpha, unsigned char followZoom, unsigned char highQuality) {
    DrawOptions options;
    options.alpha = alpha;
    options.followZoom = followZoom;
    options.highQuality = highQuality;
    return options;
}

}  // namespace

PyObject* scaleBuffer(PyObject*, PyObject* args) noexcept {
    double x, y, w, h;
    unsigned char blank;
    // The script passes the rectangle as one nested sequence of four numbers, followed by the
    // separate `blank` byte.
    if (!ParseArgs(args, "(dddd)B", kScaleBufferBadArgs, &x, &y, &w, &h, &blank)) {
        return nullptr;
    }
    return WithEngine(kScaleBufferCaught, [&](CMovique& engine) {
        // The prefix names the engine's function, which has the same name as this binding.
        zorvik::scaleBuffer(engine.Canvas(), x, y, w, h, blank);
        return PyReturnNone();
    });
}

// The result is a new matrix value and the parent is only read, so a script can pass one result as
// the parent of several further items.
PyObject* calcMatrix(PyObject*, PyObject* args) noexcept {
    PyObject* parentValue;
    double tx, ty, w, h, sx, sy, shearX, shearY, angle, cx, cy;
    unsigned char centre, flipH, flipV;
    // The addresses must follow the format letter by letter: `d` stores a double and `B` a single
    // byte, so a misplaced one would overwrite the wrong amount of memory.
    if (!ParseArgs(args, "OddBdddddddddBB", kCalcMatrixBadArgs, &parentValue, &tx, &ty, &centre, &w,
                   &h, &sx, &sy, &shearX, &shearY, &angle, &cx, &cy, &flipH, &flipV)) {
        return nullptr;
    }
    const QTransform* parent = nullptr;
    // None means no parent and leaves the pointer null. Any other object must be a matrix value;
    // MatrixOf sets no error for a wrong one, so it is raised here.
    if (parentValue != PyNone() && !(parent = MatrixOf(parentValue))) {
        return RaiseWindowsError(kCalcMatrixBadArgs);
    }
    // The engine itself is not used, but going through WithEngine keeps the shared engine check
    // and error handling.
    return WithEngine(kMatrixCaught, [&](CMovique&) {
        ItemMatrixArgs item;
        item.tx = static_cast<float>(tx);
        item.ty = static_cast<float>(ty);
        item.centre = centre;
        item.w = static_cast<float>(w);
        item.h = static_cast<float>(h);
        item.sx = static_cast<float>(sx);
        item.sy = static_cast<float>(sy);
        item.shearX = static_cast<float>(shearX);
        item.shearY = static_cast<float>(shearY);
        item.angle = static_cast<float>(angle);
        item.cx = static_cast<float>(cx);
        item.cy = static_cast<float>(cy);
        item.flipH = flipH;
        item.flipV = flipV;
        return NewMatrixValue(zorvik::calcMatrix(parent, item));
    });
}

PyObject* drawBufferAnimItem(PyObject*, PyObject* args) noexcept {
    double x, y, w, h;
    unsigned char alpha, followZoom, highQuality, zoomed;
    PyObject* matrixValue;
    if (!ParseArgs(args, "(dddd)BBBBO", kDrawBufferAnimItemBadArgs, &x, &y, &w, &h, &alpha,
                   &followZoom, &highQuality, &zoomed, &matrixValue)) {
        return nullptr;
    }
    QTransform* matrix = MatrixOf(matrixValue);
    // Unlike the parent in calcMatrix, the matrix is required: None is refused too, which keeps
    // the dereference below valid.
    if (!matrix) {
        return RaiseWindowsError(kDrawBufferAnimItemBadArgs);
    }
    return WithEngine(kDrawBitmapCaught, [&](CMovique& engine) {
        // `matrix` points into the script's capsule, which the argument tuple keeps alive during
        // the call.
        zorvik::drawBufferAnimItem(engine.Canvas(), static_cast<float>(x), static_cast<float>(y),
                                   static_cast<float>(w), static_cast<float>(h),
                                   Options(alpha, followZoom, highQuality), zoomed, *matrix);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
