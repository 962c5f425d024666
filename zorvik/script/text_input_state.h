// What a script's text-input dialog holds: the log of the lines the user entered, the font, style,
// size, alignment and colour, and the window's last position; and how it is kept per script in
// `.text_input.cfg` of the script's folder in the user scripts folder.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvik {

inline constexpr std::array<int, 14> kTextInputFontSizes{8,  9,  10, 11, 12, 14, 16,
                                                         18, 20, 22, 24, 26, 28, 36};
inline constexpr std::array<const char*, 6> kTextInputStyleNames{
    "Regular", "Bold", "Italic", "Bold-Italic", "Underline", "Strikeout"};
inline constexpr int kTextInputAlignments = 3;  // near, centre, far
// The text log's length in UTF-16 units.
inline constexpr qsizetype kTextLogLimit = 1024;
// Texts in the file: their UTF-8 form with a terminator in 1024 bytes when written, their UTF-16
// form with a terminator in 1024 units when read.
inline constexpr size_t kConfigTextLimit = 1024;

// Which settings the user may change and the file restores and keeps.
struct TextInputKeeps {
    bool text = false;
    bool font = false;
    bool style = false;
    bool size = false;
    bool alignment = false;
    bool colour = false;
};

struct TextInputState {
    QString text;           // lines separated by "\n", newest last
    int fontIndex = 0;      // into the installed font list
    int style = 0;          // into kTextInputStyleNames
    int sizeIndex = 0;      // into kTextInputFontSizes
    int alignment = 0;      // 0 near, 1 centre, 2 far
    uint32_t colour = 0;    // red in the low byte, then green, then blue
    int left = 0, top = 0;  // the window's last screen position; 0, 0 when none is known

    // Appends a line to the log; the oldest lines go whole while the log is longer than
    // kTextLogLimit (a log without a line break keeps its last kTextLogLimit units).
    void AppendLine(const QString& line);
    // The last line of the log (all of it when it holds no break).
    QString LastLine() const;
    // The font at fontIndex, or empty when the index lies outside the list.
    QString FontName(const QStringList& fonts) const;
    int Size() const { return kTextInputFontSizes[static_cast<size_t>(sizeIndex)]; }
    uint8_t Red() const { return static_cast<uint8_t>(colour); }
    uint8_t Green() const { return static_cast<uint8_t>(colour >> 8); }
    uint8_t Blue() const { return static_cast<uint8_t>(colour >> 16); }
};

// The script's values: a font name not in the list and a size not in kTextInputFontSizes give
// index 0; a style or an alignment out of range gives 0.
TextInputState ScriptTextInputState(const QStringList& fonts, const QString& fontName, int style,
                                    int size, int alignment, uint8_t red, uint8_t green,
                                    uint8_t blue);

// Applies a `.text_input.cfg` content: the position always, each other setting when its keep
// flag is set. Each key counts at its first occurrence anywhere in the file; a key that is
// missing, or whose value does not read as the setting (a number out of range, a font that is
// not installed, a size not offered), leaves the setting as it was.
void ApplyTextInputConfig(std::string_view file, const TextInputKeeps& keeps,
                          const QStringList& fonts, TextInputState& state);
// The `.text_input.cfg` content for the state: "xpos" and "ypos", then the kept settings in the
// order font_name, font_style, font_size, text_alignment, text_color, text_text. A text whose
// UTF-8 form does not fit in kConfigTextLimit bytes with a terminator is left out.
std::string TextInputConfigText(const TextInputState& state, const TextInputKeeps& keeps,
                                const QStringList& fonts);

// Reads the script's `.text_input.cfg` into `state` (nothing happens when it cannot be read).
// The script's folder in the user scripts folder is made when missing.
void LoadTextInputConfig(const QString& scriptName, const TextInputKeeps& keeps,
                         const QStringList& fonts, TextInputState& state);
// Writes it, replacing the old one whole. Throws CBadParam
// "ERROR CTextInput::CloseWindow() Can not open File." when it cannot be written (or the script
// name is no plain folder name).
void SaveTextInputConfig(const QString& scriptName, const TextInputKeeps& keeps,
                         const QStringList& fonts, const TextInputState& state);

}  // namespace zorvik
