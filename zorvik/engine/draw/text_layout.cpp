/*
 * Breaks a text into lines, decides how many fit the box, trims the last one shown and places each
 * by alignment. LayOutText drives this: WrapLines yields lines with their offsets in the text, the
 * box height limits their number, and TrimmedLastLine refits the last shown line from the text
 * that starts there. Widths and line heights come from the same font and device throughout, so
 * wrapping, trimming and placing agree.
 */
#include "zorvik/engine/draw/text_layout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zorvik {

namespace {
const QString kEllipsis = QString(QChar(0x2026));

// A wrapped line and its place in the text; the offset lets LayOutText fetch everything from that
// line on when later lines are cut.
struct LineSpan {
    int paragraphStart;  // offset of the line's first character in the whole text
    QString text;
};

QString WithoutTrailingSpace(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) {
        s.chop(1);
    }
    return s;
}

std::vector<LineSpan> WrapLines(const QString& text, const QFont& font, QPaintDevice* device,
                                qreal width) {
    std::vector<LineSpan> lines;
    int paragraphStart = 0;
    // Offsets for "ab\n\ncd" are 0, 3 and 4; an empty text still gives one empty line.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines.push_back({paragraphStart, QString()});
        } else {
            QTextLayout layout(paragraph, font, device);
            QTextOption option;
            option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                         : QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the line's length is read, since it decides where
                // the line breaks. Without wrapping, 1e9 leaves room for the whole paragraph.
                line.setLineWidth(width > 0 ? width : 1e9);
                lines.push_back({paragraphStart + line.textStart(),
                                 paragraph.mid(line.textStart(), line.textLength())});
            }
            layout.endLayout();
        }
        // The extra 1 stands for the newline that split removed.
        paragraphStart += static_cast<int>(paragraph.size()) + 1;
    }
    return lines;
}

// The longest start of `text` that fits `width`; with `atWords`, ending before a space.
QString FittingPrefix(const QString& text, const QFontMetricsF& metrics, qreal width,
                      const QString& suffix, bool atWords) {
    for (qsizetype n = text.size(); n > 0; --n) {
        // The full length always counts as a word end. "one two three" is tried at 13, 7 and 3
        // characters.
        if (atWords && n < text.size() && !text[n].isSpace()) {
            continue;
        }
        // Spaces go before the suffix is added, giving "one…" rather than "one …".
        const QString candidate = WithoutTrailingSpace(text.left(n)) + suffix;
        if (metrics.horizontalAdvance(candidate) <= width) {
            return candidate;
        }
    }
    return QString();
}

QString TrimmedLastLine(const QString& remainder, const QString& wrapped,
                        const QFontMetricsF& metrics, qreal width, int trimming) {
    switch (trimming) {
        case kTrimCharacter:
            return FittingPrefix(remainder, metrics, width, QString(), false);
        case kTrimEllipsisCharacter:
            return FittingPrefix(remainder, metrics, width, kEllipsis, false);
        case kTrimEllipsisWord: {
            const QString atWord = FittingPrefix(remainder, metrics, width, kEllipsis, true);
            // When not even the first word fits with the ellipsis, the cut falls inside it instead
            // of leaving the line empty.
            return atWord.isEmpty() ? FittingPrefix(remainder, metrics, width, kEllipsis, false)
                                    : atWord;
        }
        case kTrimEllipsisPath:
            return ElidePath(remainder, metrics, width);
        // Word trimming lands here too: the wrapped line already ends at a word where it can.
        default:
            return wrapped;
    }
}

// An extent larger than the room gives a negative offset: centring 120 in 100 starts at -10, so
// the overhang is equal on both sides.
qreal Aligned(int alignment, qreal room, qreal extent) {
    switch (alignment) {
        case kAlignCentre:
            return (room - extent) / 2;
        case kAlignFar:
            return room - extent;
        default:
            return 0;
    }
}
}  // namespace

QString ElidePath(const QString& text, const QFontMetricsF& metrics, qreal width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const qsizetype lastSeparator =
        std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    if (lastSeparator > 0) {
        const QString tail = kEllipsis + text.mid(lastSeparator);
        // Shortens the part before the last separator from its end: "/docs/old/a.txt" goes through
        // "/docs/ol…/a.txt" down to "/…/a.txt", then "…/a.txt" alone.
        for (qsizetype n = lastSeparator; n > 0; --n) {
            const QString candidate = text.left(n) + tail;
            if (metrics.horizontalAdvance(candidate) <= width) {
                return candidate;
            }
        }
        if (metrics.horizontalAdvance(tail) <= width) {
            return tail;
        }
    }
    // Reached without a separator past the first character, or when even the last part is too
    // wide; here the name itself may be cut.
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

LaidOutText LayOutText(const QString& text, const QFont& font, QPaintDevice* device,
                       const TextBox& box) {
    const QFontMetricsF metrics(font, device);
    const qreal lineHeight = metrics.lineSpacing();
    std::vector<LineSpan> lines = WrapLines(text, font, device, box.width);
    size_t shown = lines.size();
    if (box.height > 0 && lineHeight > 0) {
        // The 1e-6 keeps a line that rounding would lose, such as a quotient of 2.9999999 for
        // three lines. A box lower than one line shows none, and the result then holds only the
        // ascent.
        shown = std::min(shown, static_cast<size_t>(std::floor(box.height / lineHeight + 1e-6)));
    }
    LaidOutText result;
    result.ascent = metrics.ascent();
    if (shown == 0) {
        return result;
    }
    std::vector<QString> texts;
    for (size_t i = 0; i < shown; ++i) {
        texts.push_back(WithoutTrailingSpace(lines[i].text));
    }
    // Trimming applies only when the height cut lines off and there is a width to fit.
    if (shown < lines.size() && box.width > 0) {
        QString remainder = text.mid(lines[shown - 1].paragraphStart);
        // Newlines become spaces so that the refitted line can run on into the next paragraph and
        // still be one line.
        remainder.replace(QLatin1Char('\n'), QLatin1Char(' '));
        texts.back() = TrimmedLastLine(remainder, texts.back(), metrics, box.width, box.trimming);
    }
    const qreal blockHeight = lineHeight * static_cast<qreal>(shown);
    const qreal top = Aligned(box.vAlign, std::max<qreal>(box.height, 0), blockHeight);
    qreal left = 0, widest = 0;
    for (size_t i = 0; i < shown; ++i) {
        const qreal width = metrics.horizontalAdvance(texts[i]);
        const qreal x = Aligned(box.hAlign, std::max<qreal>(box.width, 0), width);
        result.lines.push_back(
            {texts[i], QPointF(x, top + lineHeight * static_cast<qreal>(i)), width});
        // Starts from the first line's x, not 0, which would stretch the bounds of far-aligned
        // text. In a box 100 wide, far lines of 40 and 60 start at 60 and 40, giving bounds from
        // 40 to 100.
        left = i == 0 ? x : std::min(left, x);
        widest = std::max(widest, width);
    }
    result.bounds = QRectF(left, top, widest, blockHeight);
    return result;
}

}  // namespace zorvik
