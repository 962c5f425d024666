// Text items: measuring and drawing a UTF-8 text in an installed font family.
#include "zorvik/engine/draw/text_item.h"
#include "zorvik/engine/engine_error_texts.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_capsules.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

namespace {

// Measuring and drawing both build their arguments here, so the same script values give the same
// layout input in both. Python's doubles are narrowed to float.
TextItemArgs TextArgs(const char* text, const char* fontName, double size, unsigned char style,
                      unsigned char hAlign, unsigned char vAlign, unsigned char trimming,
                      double width, double height) {
    TextItemArgs args;
    args.text = text;
    args.fontName = fontName;
    args.size = static_cast<float>(size);
    args.style = style;
    args.hAlign = hAlign;
    args.vAlign = vAlign;
    args.trimming = trimming;
    args.width = static_cast<float>(width);
    args.height = static_cast<float>(height);
    return args;
}

}  // namespace

PyObject* checkStringSize(PyObject*, PyObject* args) noexcept {
    const char *text, *fontName;
    double size, width, height;
    unsigned char style, hAlign, vAlign, trimming;
    // Two strings, the size, four single bytes, then width and height. The "B" unit does not check
    // for overflow but keeps the low eight bits, so a style of 257 arrives as 1.
    if (!ParseArgs(args, "ssdBBBBdd", kCheckStringSizeBadArgs, &text, &fontName, &size, &style,
                   &hAlign, &vAlign, &trimming, &width, &height)) {
        return nullptr;
    }
    return WithEngine(kStringSizeCaught, [&](CMovique& engine) {
        // The `zorvik::` prefix selects the engine's function; the bare name would find this
        // Python wrapper instead.
        const QRectF box = zorvik::checkStringSize(
            engine.Canvas(),
            TextArgs(text, fontName, size, style, hAlign, vAlign, trimming, width, height));
        // The whole box is returned, not only its size, so the script also learns the offset at
        // which the text starts.
        return PyApi().Py_BuildValue("dddd", box.x(), box.y(), box.width(), box.height());
    });
}

PyObject* drawTextAnimItem(PyObject*, PyObject* args) noexcept {
    const char *text, *fontName;
    double size, width, height;
    // `reserved` only holds its place in the argument list: the script must supply it, but its
    // value is not passed on.
    unsigned char r, g, b, style, hAlign, vAlign, trimming, alpha, followZoom, reserved, shadow;
    PyObject* matrixValue;
    // The colour is a nested tuple of three bytes. The matrix comes before the shadow flag, so the
    // order of the output pointers must follow the format exactly; the compiler does not check one
    // against the other.
    if (!ParseArgs(args, "ssd(BBB)BBBBddBBBOB", kDrawTextAnimItemBadArgs, &text, &fontName, &size,
                   &r, &g, &b, &style, &hAlign, &vAlign, &trimming, &width, &height, &alpha,
                   &followZoom, &reserved, &matrixValue, &shadow)) {
        return nullptr;
    }
    // A wrong matrix object is reported with the same text as a parse failure, and before any
    // engine work starts.
    QTransform* matrix = MatrixOf(matrixValue);
    if (!matrix) {
        return RaiseWindowsError(kDrawTextAnimItemBadArgs);
    }
    return WithEngine(kDrawTextCaught, [&](CMovique& engine) {
        // Colour, opacity, zoom and shadow travel apart from the layout values. That lets TextArgs
        // serve checkStringSize too, which has no use for them.
        TextPaint paint;
        paint.red = r;
        paint.green = g;
        paint.blue = b;
        paint.alpha = alpha;
        paint.followZoom = followZoom;
        paint.shadow = shadow;
        zorvik::drawTextAnimItem(
            engine.Canvas(),
            TextArgs(text, fontName, size, style, hAlign, vAlign, trimming, width, height), paint,
            *matrix);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
