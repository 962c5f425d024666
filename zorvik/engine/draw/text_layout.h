// Text layout in a box, as text items need it: wrapping at words (anywhere within a word too long
// for a line), only whole lines, the trimming of the last shown line, and alignment.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <vector>

namespace zorvik {

enum TextTrimming {
    kTrimNone = 0,
    kTrimCharacter = 1,
    kTrimWord = 2,
    kTrimEllipsisCharacter = 3,
    kTrimEllipsisWord = 4,
    kTrimEllipsisPath = 5,
};

enum TextAlignment { kAlignNear = 0, kAlignCentre = 1, kAlignFar = 2 };

struct TextBox {
    qreal width = 0;   // <= 0: lines are not wrapped
    qreal height = 0;  // <= 0: every line is shown
    int hAlign = kAlignNear;
    int vAlign = kAlignNear;
    int trimming = kTrimNone;
};

struct LaidOutLine {
    QString text;
    QPointF topLeft;
    qreal width = 0;
};

struct LaidOutText {
    std::vector<LaidOutLine> lines;
    qreal ascent = 0;
    QRectF bounds;  // of the shown lines
};

// Lays `text` out in `font` as measured on `device`. Alignment and trimming values outside their
// range count as near and none.
LaidOutText LayOutText(const QString& text, const QFont& font, QPaintDevice* device,
                       const TextBox& box);

// `text` shortened in its middle to fit `width`: a path keeps its last part ("/a/b/…/name.txt").
QString ElidePath(const QString& text, const QFontMetricsF& metrics, qreal width);

}  // namespace zorvik
