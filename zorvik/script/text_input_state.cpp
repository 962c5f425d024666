/*
 * Keeps a text dialog's settings within their ranges and converts them to and from a small file of
 * keys and values. ApplyTextInputConfig changes a state that already holds values, so a missing
 * key leaves the old one; TextInputConfigText builds the content it reads back. Font and size are
 * held as list indexes but stored as a name and a number, so they are looked up again on reading.
 */
#include "zorvik/script/text_input_state.h"

#include <optional>

#include "common/exceptions.h"
#include "zorvik/script/script_dialog_config.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

void TextInputState::AppendLine(const QString& line) {
    text = text.isEmpty() ? line : text + QLatin1Char('\n') + line;
    // Whole lines go from the front as often as needed: 1031 units whose first line has 4 lose 5
    // with its break, and at 1026 the next line goes too. The new line alone may be too long; then
    // no break is left and its tail is kept.
    while (text.size() > kTextLogLimit) {
        const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
        if (firstBreak < 0) {
            text = text.right(kTextLogLimit);
            break;
        }
        text.remove(0, firstBreak + 1);
    }
}

QString TextInputState::LastLine() const {
    // Without a break lastIndexOf gives -1, so the text is taken from 0, that is whole.
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

QString TextInputState::FontName(const QStringList& fonts) const {
    return fontIndex >= 0 && fontIndex < fonts.size() ? fonts.at(fontIndex) : QString();
}

namespace {

// The place of a size in the list, by exact match: 12 gives 4, while 13 is not offered and gives
// none, which leaves the fallback to the caller.
std::optional<int> SizeIndexOf(int size) {
    for (size_t i = 0; i < kTextInputFontSizes.size(); ++i) {
        if (kTextInputFontSizes[i] == size) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// A text in the file as UTF-16: none when it does not fit in kConfigTextLimit units with its
// terminator.
std::optional<QString> ConfigText(std::string_view bytes) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (static_cast<size_t>(text.size()) + 1 > kConfigTextLimit) {
        return std::nullopt;
    }
    return text;
}

// "key: name" as "%[^:]: %[^,;]" reads it: the name ends at the first comma or semicolon.
std::optional<QString> FontEntry(std::string_view file) {
    const auto value = AfterConfigKey(file, "font_name");
    if (!value) {
        return std::nullopt;
    }
    const size_t start = value->find_first_not_of(" \t\r\n\v\f");
    const std::string_view name = start == std::string_view::npos ? "" : value->substr(start);
    const size_t end = name.find_first_of(",;");
    // With no comma or semicolon `end` is npos, and the name runs to the end of the file, across
    // line breaks.
    const std::string_view bytes = name.substr(0, end);
    if (bytes.empty()) {
        return std::nullopt;
    }
    return ConfigText(bytes);
}

// "text_text": everything after its first ':' and one blank, to the end of the file.
std::optional<QString> TextEntry(std::string_view file) {
    const auto value = AfterConfigKey(file, "text_text");
    if (!value) {
        return std::nullopt;
    }
    // The one character dropped is not checked to be a blank. An empty value is kept apart because
    // substr(1) on it would throw.
    const std::string_view text = value->empty() ? *value : value->substr(1);
    // A text too long to read becomes an empty one, which still replaces the log; only a missing
    // key keeps the old text.
    return ConfigText(text).value_or(QString());
}

// A text to write: none when its UTF-8 form with a terminator does not fit in kConfigTextLimit.
std::optional<std::string> WrittenText(const QString& text) {
    std::string bytes = text.toStdString();
    // Counts bytes, not characters: 1023 ASCII letters just fit, while 512 letters of two bytes
    // each need 1025 with the terminator and do not.
    if (bytes.size() + 1 > kConfigTextLimit) {
        return std::nullopt;
    }
    return bytes;
}

const QString kConfigName = QStringLiteral(".text_input.cfg");

}  // namespace

TextInputState ScriptTextInputState(const QStringList& fonts, const QString& fontName, int style,
                                    int size, int alignment, uint8_t red, uint8_t green,
                                    uint8_t blue) {
    TextInputState state;
    // indexOf gives -1 for an unknown name, which is raised to 0.
    state.fontIndex = std::max<int>(0, static_cast<int>(fonts.indexOf(fontName)));
    state.style = style >= 0 && style < static_cast<int>(kTextInputStyleNames.size()) ? style : 0;
    state.sizeIndex = SizeIndexOf(size).value_or(0);
    state.alignment = alignment >= 0 && alignment < kTextInputAlignments ? alignment : 0;
    // Red 0x11, green 0x22 and blue 0x33 give 0x332211.
    state.colour = uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16;
    return state;
}

void ApplyTextInputConfig(std::string_view file, const TextInputKeeps& keeps,
                          const QStringList& fonts, TextInputState& state) {
    state.left = ConfigInteger(file, "xpos").value_or(state.left);
    state.top = ConfigInteger(file, "ypos").value_or(state.top);
    if (keeps.font) {
        if (const auto name = FontEntry(file)) {
            const qsizetype index = fonts.indexOf(*name);
            if (index >= 0) {
                state.fontIndex = static_cast<int>(index);
            }
        }
    }
    if (keeps.style) {
        const auto style = ConfigInteger(file, "font_style");
        if (style && *style >= 0 && *style < static_cast<int>(kTextInputStyleNames.size())) {
            state.style = *style;
        }
    }
    if (keeps.size) {
        if (const auto size = ConfigInteger(file, "font_size")) {
            // Size() reads the list at this index without a check, so an unknown size must keep
            // the old index.
            state.sizeIndex = SizeIndexOf(*size).value_or(state.sizeIndex);
        }
    }
    if (keeps.alignment) {
        const auto alignment = ConfigInteger(file, "text_alignment");
        if (alignment && *alignment >= 0 && *alignment < kTextInputAlignments) {
            state.alignment = *alignment;
        }
    }
    if (keeps.colour) {
        const auto colour = ConfigInteger(file, "text_color");
        if (colour && *colour >= 0 && *colour <= 0xFFFFFF) {
            state.colour = static_cast<uint32_t>(*colour);
        }
    }
    if (keeps.text) {
        if (auto text = TextEntry(file)) {
            state.text = std::move(*text);
        }
    }
}

std::string TextInputConfigText(const TextInputState& state, const TextInputKeeps& keeps,
                                const QStringList& fonts) {
    std::string out;
    AddConfigInteger(out, "xpos", state.left);
    AddConfigInteger(out, "ypos", state.top);
    if (keeps.font) {
        if (const auto name = WrittenText(state.FontName(fonts))) {
            // The semicolon is what ends the name for FontEntry; a line break does not, so without
            // it the lines below would be read as part of the name.
            out += "font_name: " + *name + ";\n";
        }
    }
    if (keeps.style) {
        AddConfigInteger(out, "font_style", state.style);
    }
    if (keeps.size) {
        AddConfigInteger(out, "font_size", state.Size());
    }
    if (keeps.alignment) {
        AddConfigInteger(out, "text_alignment", state.alignment);
    }
    if (keeps.colour) {
        AddConfigInteger(out, "text_color", state.colour);
    }
    if (keeps.text) {
        if (const auto text = WrittenText(state.text)) {
            // Stands last and without a mark at its end, because TextEntry takes everything up to
            // the end of the file, line breaks included; a key written after it would come back as
            // text.
            out += "text_text: " + *text;
        }
    }
    return out;
}

void LoadTextInputConfig(const QString& scriptName, const TextInputKeeps& keeps,
                         const QStringList& fonts, TextInputState& state) {
    const auto path = ScriptConfigPath(scriptName, kConfigName);
    if (!path) {
        return;
    }
    if (const auto file = ReadScriptConfig(*path)) {
        ApplyTextInputConfig(*file, keeps, fonts, state);
    }  // else no file yet, or one that cannot be read: the script's values stay
}

void SaveTextInputConfig(const QString& scriptName, const TextInputKeeps& keeps,
                         const QStringList& fonts, const TextInputState& state) {
    if (!WriteScriptConfig(ScriptConfigPath(scriptName, kConfigName),
                           TextInputConfigText(state, keeps, fonts))) {
        throw CBadParam(kTextInputSaveFailed);
    }
}

}  // namespace zorvik
