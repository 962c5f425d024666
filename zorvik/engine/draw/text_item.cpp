/*
 * Draws and measures styled text. drawTextAnimItem completes the matrix, describes the draw in a
 * key and asks the canvas's text store for a rendering; the render step it passes along lays out
 * the text and paints shadow and text into separate layers, which are then blended onto the
 * output. DrawTextItemReference paints the same passes straight onto the output, and
 * checkStringSize stops after the layout. Font choice, layout and box are shared by all three, so
 * a change there affects measuring and drawing alike.
 */
#include "zorvik/engine/draw/text_item.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <functional>
#include <vector>

#include "common/exceptions.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/draw/text_layers.h"
#include "zorvik/engine/draw/text_layout.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
constexpr qsizetype kMaxTextUnits = 1999;  // what fits the 2000-unit conversion buffers
constexpr double kAlphaFactor = static_cast<double>(2.55f);
constexpr float kShadowOffsetFactor = 0.06666667f;
constexpr float kLargestSize = 10000.0f;  // pixels; larger fonts cannot be rendered

// UTF-8 to UTF-16, at most 1999 units and never half a surrogate pair.
QString FromUtf8Limited(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.size() > kMaxTextUnits) {
        // If the first unit to be cut is a low surrogate, its high half would be the last one
        // kept, so the cut moves back to 1998 units.
        s.truncate(s[kMaxTextUnits].isLowSurrogate() ? kMaxTextUnits - 1 : kMaxTextUnits);
    }
    return s;
}

// Alignment and trimming values beyond the known ones fall back to near and none instead of
// failing. The height is a separate argument because checkStringSize measures with twice the
// item's height.
TextBox BoxOf(const TextItemArgs& args, float height) {
    TextBox box;
    box.width = args.width;
    box.height = height;
    box.hAlign = args.hAlign <= kAlignFar ? int{args.hAlign} : int{kAlignNear};
    box.vAlign = args.vAlign <= kAlignFar ? int{args.vAlign} : int{kAlignNear};
    box.trimming = args.trimming <= kTrimEllipsisPath ? int{args.trimming} : int{kTrimNone};
    return box;
}

void DrawLines(QPainter& painter, const LaidOutText& text) {
    for (const LaidOutLine& line : text.lines) {
        // drawText takes the baseline, while the layout stores each line's top, hence the added
        // ascent.
        painter.drawText(QPointF(line.topLeft.x(), line.topLeft.y() + text.ascent), line.text);
    }
}
}  // namespace

// Looks for a face whose boldness and slant both match exactly. Underline and strikeout bits are
// ignored here, since TextItemFont sets them on any font.
bool FamilyOffersStyle(const QString& family, int style) {
    const bool bold = (style & kStyleBold) != 0, italic = (style & kStyleItalic) != 0;
    for (const QString& face : QFontDatabase::styles(family)) {
        // Oblique faces serve as italic ones.
        const bool faceItalic = QFontDatabase::font(family, face, 12).style() != QFont::StyleNormal;
        if (QFontDatabase::bold(family, face) == bold && faceItalic == italic) {
            return true;
        }
    }
    return false;
}

// The factor is a float slightly below 2.55 and the product is truncated, so 100 would give 254
// without the first branch. Smaller values follow the same rule: 50 gives 127 and 20 gives 50.
uint8_t TextAlphaByte(uint8_t alpha) {
    return alpha >= 100 ? 255 : static_cast<uint8_t>(alpha * kAlphaFactor);
}

std::optional<QFont> TextItemFont(const TextItemArgs& args, CFontChoices* choices) {
    // The size test is written as a negation so that NaN, which fails both comparisons, is refused
    // too. Qt's font database needs a running application object, so that is checked before any
    // font call.
    if (QGuiApplication::instance() == nullptr || !(args.size > 0 && args.size <= kLargestSize) ||
        !std::isfinite(args.width) || !std::isfinite(args.height)) {
        return std::nullopt;
    }
    const QString family = FromUtf8Limited(args.fontName);
    // Refuses a family that is not installed, because QFont would silently substitute another one.
    // The nullopt travels out through TextItemFont, and the draw or measurement then throws.
    const auto pick = [&]() -> std::optional<int> {
        if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
            return std::nullopt;
        }
        return PickFontStyle(args.style, [&](int s) { return FamilyOffersStyle(family, s); });
    };
    const std::optional<int> picked = choices ? choices->Style(family, args.style, pick) : pick();
    if (!picked) {
        return std::nullopt;
    }
    const int style = *picked;
    QFont font(family);
    font.setPointSizeF(args.size);  // canvas pictures have 72 dots per inch: points are pixels
    font.setBold((style & kStyleBold) != 0);
    font.setItalic((style & kStyleItalic) != 0);
    font.setUnderline((style & kStyleUnderline) != 0);
    font.setStrikeOut((style & kStyleStrikeout) != 0);
    // Unhinted glyphs are not fitted to the pixel grid at the nominal size, which suits text that
    // the matrix may still scale or rotate.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {
// One pass of a text item: the shadow or the text itself.
struct TextPassPaint {
    QTransform transform;  // from text units to target pixels
    QColor colour;
};

// What a text item draws: its font, its lines, its box and its passes (the shadow first). Throws
// like drawTextAnimItem when the font cannot be made.
struct PreparedText {
    QFont font;
    LaidOutText text;
    QRectF box;
    // Set when the box has a positive width and height; otherwise the text is drawn unclipped.
    bool clip = false;
    std::vector<TextPassPaint> passes;
};

PreparedText PrepareText(FrameCanvas& canvas, const TextItemArgs& args, const TextPaint& paint,
                         const QTransform& matrix) {
    const std::optional<QFont> font = TextItemFont(args, &canvas.fonts);
    if (!font || canvas.output.isNull()) {
        throw CAppException(kDrawStringFailed);
    }
    // The layout is made once and shared by both passes, which differ just in transform and
    // colour.
    PreparedText prepared{
        *font,
        LayOutText(FromUtf8Limited(args.text), *font, &canvas.output, BoxOf(args, args.height)),
        QRectF(0, 0, args.width, args.height),
        args.width > 0 && args.height > 0,
        {}};
    const int alphaByte = TextAlphaByte(paint.alpha);
    if (paint.shadow != 0) {
        const float offset = args.size * kShadowOffsetFactor;
        // The offset is applied before the matrix, in text units, so it scales and turns with the
        // text: size 30 gives about 2 units right and down. Half the text's alpha is used, 127 for
        // an opaque text.
        prepared.passes.push_back({QTransform::fromTranslate(offset, offset) * matrix,
                                   QColor(0, 0, 0, static_cast<int>(alphaByte * 0.5))});
    }
    prepared.passes.push_back({matrix, QColor(paint.red, paint.green, paint.blue, alphaByte)});
    return prepared;
}

void PaintPass(QPainter& painter, const PreparedText& prepared, const TextPassPaint& pass) {
    // The transform must come before the clip, because setClipRect reads its rectangle in the
    // painter's current coordinates. For the next pass it replaces the earlier clip, so the
    // shadow's box does not cut the text.
    painter.setTransform(pass.transform);
    if (prepared.clip) {
        painter.setClipRect(prepared.box);
    }
    painter.setPen(pass.colour);
    DrawLines(painter, prepared.text);
}

// A painter that could not start on its picture is inactive and would draw nothing, so this turns
// that into an exception. Drawing state is set after the check.
QPainter& Begun(QPainter& painter, const QFont& font) {
    if (!painter.isActive()) {
        throw CAppException(kDrawStringFailed);
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    return painter;
}

// Target pixels that hold everything a pass can ink: its lines widened by one em on every side
// (overhangs, accents, decorations), within the box when the text is clipped to it.
QRect PassArea(const PreparedText& prepared, const TextPassPaint& pass, float size,
               const QImage& target) {
    QRectF extent;
    const qreal lineHeight = QFontMetricsF(prepared.font, const_cast<QImage*>(&target)).height();
    for (const LaidOutLine& line : prepared.text.lines) {
        extent |= QRectF(line.topLeft.x(), line.topLeft.y(), line.width, lineHeight)
                      .adjusted(-size, -size, size, size);
    }
    if (prepared.clip) {
        extent &= prepared.box;
    }
    if (extent.isEmpty()) {
        return {};
    }
    // mapRect gives the upright rectangle around the possibly rotated extent. Rounding outwards
    // plus two pixels leaves room for antialiased edges, and the intersection keeps the area
    // inside the target.
    return pass.transform.mapRect(extent).toAlignedRect().adjusted(-2, -2, 2, 2) & target.rect();
}

// The last pass goes to rendering.text and an earlier one to rendering.shadow. Both are painted on
// the same canvas, so each must be read back before the next Prepare clears it. Separate layers
// let text and shadow be blended one after the other where they overlap.
void RenderText(const PreparedText& prepared, float size, const QImage& target,
                TextRendering& rendering, CLayerCanvas& passCanvas) {
    // Without a shadow pass nothing below writes this layer, so one left from an earlier rendering
    // would be drawn again. The text layer needs no reset, as there is a text pass in each
    // rendering.
    rendering.shadow = {};
    for (size_t i = 0; i < prepared.passes.size(); ++i) {
        const TextPassPaint& pass = prepared.passes[i];
        PremultipliedLayer& out =
            i + 1 < prepared.passes.size() ? rendering.shadow : rendering.text;
        const QRect area = PassArea(prepared, pass, size, target);
        QImage& picture = passCanvas.Prepare(target, area);
        if (picture.isNull()) {
            throw CAppException(kDrawStringFailed);
        }
        {
            // The inner scope ends the painter before Read looks at the pixels.
            QPainter painter(&picture);
            PaintPass(Begun(painter, prepared.font), prepared, pass);
        }
        passCanvas.Read(area, out);
    }
}

// Whatever changes the rendered pixels has to be entered here; a field left out would let two
// different texts share one rendering. The matrix must already be finished, since it is stored as
// it stands.
void FillKey(TextLayerKey& key, const TextItemArgs& args, const TextPaint& paint,
             const QTransform& matrix, const QImage& target) {
    key.text = args.text;
    key.fontName = args.fontName;
    key.size = args.size;
    key.width = args.width;
    key.height = args.height;
    key.style = args.style;
    key.hAlign = args.hAlign;
    key.vAlign = args.vAlign;
    key.trimming = args.trimming;
    key.red = paint.red;
    key.green = paint.green;
    key.blue = paint.blue;
    key.alpha = paint.alpha;
    // Any nonzero shadow draws the same, so 1 and 2 are made to share a key.
    key.shadow = paint.shadow != 0 ? 1 : 0;
    key.matrix = matrix;
    key.targetSize = target.size();
    key.targetFormat = target.format();
}

// The matrix from text units to target pixels (and the script's matrix changed so).
void FinishMatrix(FrameCanvas& canvas, const TextPaint& paint, QTransform& matrix) {
    // The zoom step works in script units, so it has to precede the scaling to frame pixels. The
    // matrix is changed in place: running this twice on one matrix would apply both steps twice.
    if (paint.followZoom != 0) {
        AppendFollowZoom(matrix, canvas.zoomRect);
    }
    matrix *= QTransform(canvas.frameFromScript.x, 0, 0, canvas.frameFromScript.y, 0, 0);
}

// Lets a CAppException through with its own message and turns any other exception into one with
// kDrawTextCaught, so callers see a single exception type.
template <typename Draw>
void GuardedTextDraw(Draw draw) {
    try {
        draw();
    } catch (const CAppException&) {
        throw;
    } catch (...) {
        throw CAppException(kDrawTextCaught);
    }
}
}  // namespace

void drawTextAnimItem(FrameCanvas& canvas, const TextItemArgs& args, const TextPaint& paint,
                      QTransform& matrix) {
    GuardedTextDraw([&] {
        // Runs before the output check, so the caller's matrix is changed even when the draw then
        // throws.
        FinishMatrix(canvas, paint, matrix);
        if (canvas.output.isNull()) {
            throw CAppException(kDrawStringFailed);
        }
        QImage& output = OutputPicture(canvas);
        // The lookup key keeps its strings' memory from draw to draw, and the render step goes
        // to Find by reference: a text drawn again allocates nothing.
        TextLayerKey& key = canvas.texts.LookupKey();
        // Comes after OutputPicture because the key takes in that picture's size and format.
        FillKey(key, args, paint, matrix, output);
        // Font choice, layout and painting all sit inside this step, so they cost nothing unless
        // Find calls it. It captures locals by reference and is valid just for the duration of
        // this draw.
        const auto render = [&](TextRendering& out, CLayerCanvas& passCanvas) {
            RenderText(PrepareText(canvas, args, paint, matrix), args.size, output, out,
                       passCanvas);
        };
        const TextRendering& rendering = canvas.texts.Find(key, std::cref(render));
        BlendTextRendering(output, rendering);
    });
}

// Uses neither key nor layers: one painter draws the passes in order directly on the output, the
// shadow first so that the text covers it.
void DrawTextItemReference(FrameCanvas& canvas, const TextItemArgs& args, const TextPaint& paint,
                           QTransform& matrix) {
    GuardedTextDraw([&] {
        FinishMatrix(canvas, paint, matrix);
        const PreparedText prepared = PrepareText(canvas, args, paint, matrix);
        QPainter painter(&OutputPicture(canvas));
        Begun(painter, prepared.font);
        for (const TextPassPaint& pass : prepared.passes) {
            PaintPass(painter, prepared, pass);
        }
    });
}

QRectF checkStringSize(const FrameCanvas& canvas, const TextItemArgs& args) {
    try {
        // No font choices are passed, so the style is picked afresh for each measurement.
        const std::optional<QFont> font = TextItemFont(args);
        if (!font || canvas.work.isNull()) {
            throw CAppException(kStringSizeCaught);
        }
        QImage& device = const_cast<QImage&>(canvas.work);  // measured on, never changed
        // The doubled height gives the layout more room than the item's box when measuring. The
        // bounds returned are in text units, with no matrix applied.
        return LayOutText(FromUtf8Limited(args.text), *font, &device, BoxOf(args, 2 * args.height))
            .bounds;
    } catch (...) {
        // Also catches the exception thrown above, which leaves with the same message.
        throw CAppException(kStringSizeCaught);
    }
}

}  // namespace zorvik
