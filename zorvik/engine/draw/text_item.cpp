#include "zorvik/engine/draw/text_item.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

#include "common/exceptions.h"
#include "zorvik/engine/draw/item_matrix.h"
#include "zorvik/engine/draw/text_layout.h"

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
        s.truncate(s[kMaxTextUnits].isLowSurrogate() ? kMaxTextUnits - 1 : kMaxTextUnits);
    }
    return s;
}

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
        painter.drawText(QPointF(line.topLeft.x(), line.topLeft.y() + text.ascent), line.text);
    }
}
}  // namespace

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

uint8_t TextAlphaByte(uint8_t alpha) {
    return alpha >= 100 ? 255 : static_cast<uint8_t>(alpha * kAlphaFactor);
}

std::optional<QFont> TextItemFont(const TextItemArgs& args, CFontChoices* choices) {
    if (QGuiApplication::instance() == nullptr || !(args.size > 0 && args.size <= kLargestSize) ||
        !std::isfinite(args.width) || !std::isfinite(args.height)) {
        return std::nullopt;
    }
    const QString family = FromUtf8Limited(args.fontName);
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
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void drawTextAnimItem(FrameCanvas& canvas, const TextItemArgs& args, const TextPaint& paint,
                      QTransform& matrix) {
    try {
        if (paint.followZoom != 0) {
            AppendFollowZoom(matrix, canvas.zoomRect);
        }
        matrix *= QTransform(canvas.frameFromScript.x, 0, 0, canvas.frameFromScript.y, 0, 0);
        const std::optional<QFont> font = TextItemFont(args, &canvas.fonts);
        if (!font || canvas.output.isNull()) {
            throw CAppException("Failed DrawString while rendering text.");
        }
        const LaidOutText text =
            LayOutText(FromUtf8Limited(args.text), *font, &canvas.output, BoxOf(args, args.height));
        QPainter painter(&canvas.output);
        if (!painter.isActive()) {
            throw CAppException("Failed DrawString while rendering text.");
        }
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(*font);
        const QRectF box(0, 0, args.width, args.height);
        const bool clip = args.width > 0 && args.height > 0;
        const int alphaByte = TextAlphaByte(paint.alpha);
        if (paint.shadow != 0) {
            const float offset = args.size * kShadowOffsetFactor;
            painter.setTransform(QTransform::fromTranslate(offset, offset) * matrix);
            if (clip) {
                painter.setClipRect(box);
            }
            painter.setPen(QColor(0, 0, 0, static_cast<int>(alphaByte * 0.5)));
            DrawLines(painter, text);
        }
        painter.setTransform(matrix);
        if (clip) {
            painter.setClipRect(box);
        }
        painter.setPen(QColor(paint.red, paint.green, paint.blue, alphaByte));
        DrawLines(painter, text);
    } catch (const CAppException&) {
        throw;
    } catch (...) {
        throw CAppException("Caught an exception while drawing text animItem.");
    }
}

QRectF checkStringSize(const FrameCanvas& canvas, const TextItemArgs& args) {
    try {
        const std::optional<QFont> font = TextItemFont(args);
        if (!font || canvas.work.isNull()) {
            throw CAppException("Caught an exception while checking string size.");
        }
        QImage& device = const_cast<QImage&>(canvas.work);  // measured on, never changed
        return LayOutText(FromUtf8Limited(args.text), *font, &device, BoxOf(args, 2 * args.height))
            .bounds;
    } catch (...) {
        throw CAppException("Caught an exception while checking string size.");
    }
}

}  // namespace zorvik
