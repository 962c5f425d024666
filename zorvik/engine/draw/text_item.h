// Text items: basic_anim's drawTextAnimItem and checkStringSize.
#pragma once

#include <QFont>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <string>

#include "zorvik/engine/draw/frame_canvas.h"

namespace zorvik {

struct TextItemArgs {
    std::string text;      // UTF-8
    std::string fontName;  // UTF-8, an installed family
    float size = 12;       // em size in pixels (script units)
    uint8_t style = 0;     // 0 Regular, 1 Bold, 2 Italic, 3 Bold-Italic, 4 Underline, 5 Strikeout
    uint8_t hAlign = 0, vAlign = 0;  // 0 near, 1 centre, 2 far
    uint8_t trimming = 0;  // 0 none, 1 character, 2 word, 3/4 ellipsis character/word, 5 path
    float width = 0, height = 0;  // the layout box (0, 0, width, height)
};

struct TextPaint {
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t alpha = 100;  // percent
    uint8_t followZoom = 0;
    uint8_t shadow = 0;
};

// Font styles as bits: bold 1, italic 2, underline 4, strikeout 8 (0 is Regular).
enum FontStyleBits {
    kStyleRegular = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleUnderline = 4,
    kStyleStrikeout = 8
};

// The style of style index `index` (other indices: Regular); when `offered` refuses it, the first
// of Regular, Bold, Italic, Bold-Italic, Underline, Strikeout that it accepts; when it accepts
// none, the picked style.
template <typename Offered>
int PickFontStyle(int index, Offered offered) {
    constexpr int kOrder[] = {kStyleRegular,   kStyleBold,
                              kStyleItalic,    kStyleBold | kStyleItalic,
                              kStyleUnderline, kStyleStrikeout};
    const int picked = index >= 0 && index < 6 ? kOrder[index] : kStyleRegular;
    if (offered(picked)) {
        return picked;
    }
    for (int style : kOrder) {
        if (offered(style)) {
            return style;
        }
    }
    return picked;
}

// Whether the installed `family` has a face for the style bits (underline and strikeout are drawn
// on the regular face).
bool FamilyOffersStyle(const QString& family, int style);

// The alpha byte of a percentage: 255 from 100 on, else alpha x 2.55 (the single-precision
// 2.5499999523) truncated: 20 -> 50, 40 -> 101, 60 -> 152, 80 -> 203.
uint8_t TextAlphaByte(uint8_t alpha);

// The font of a text item, or nothing when the family is not installed or the size is unusable;
// with `choices`, what the font database said about the family and style is asked there.
std::optional<QFont> TextItemFont(const TextItemArgs& args, CFontChoices* choices = nullptr);

// Draws the text into its box through `matrix` (changed as DrawBitmap changes it, without the
// picture scale), with a black half-alpha shadow offset by size / 15 when asked. Throws
// CAppException "Failed DrawString while rendering text." when there is no output picture or the
// font cannot be made, "Caught an exception while drawing text animItem." on other failures.
// The text is rendered once and kept in the canvas's text layers (text_layers.h) while nothing
// of it changes; what it draws is what DrawTextItemReference draws.
void drawTextAnimItem(FrameCanvas& canvas, const TextItemArgs& args, const TextPaint& paint,
                      QTransform& matrix);
// The reference form: the same text drawn by QPainter straight onto the output picture.
void DrawTextItemReference(FrameCanvas& canvas, const TextItemArgs& args, const TextPaint& paint,
                           QTransform& matrix);

// The bounding box of the text laid out as drawTextAnimItem would, in a box twice as high. Throws
// CAppException "Caught an exception while checking string size." outside a draw step or when the
// font cannot be made.
QRectF checkStringSize(const FrameCanvas& canvas, const TextItemArgs& args);

}  // namespace zorvik
