#include "zorvik/script/text_input_state.h"

#include <sys/stat.h>

#include <QDir>
#include <charconv>
#include <cstdio>
#include <optional>

#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/user_folders.h"

namespace zorvik {

void TextInputState::AppendLine(const QString& line) {
    text = text.isEmpty() ? line : text + QLatin1Char('\n') + line;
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
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

QString TextInputState::FontName(const QStringList& fonts) const {
    return fontIndex >= 0 && fontIndex < fonts.size() ? fonts.at(fontIndex) : QString();
}

namespace {

std::optional<int> SizeIndexOf(int size) {
    for (size_t i = 0; i < kTextInputFontSizes.size(); ++i) {
        if (kTextInputFontSizes[i] == size) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// After the first occurrence of `key`: the rest of the file behind the first ':' that follows.
std::optional<std::string_view> AfterKey(std::string_view file, std::string_view key) {
    const size_t at = file.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t colon = file.find(':', at);
    if (colon == std::string_view::npos || colon == at) {
        return std::nullopt;
    }
    return file.substr(colon + 1);
}

std::string_view SkipBlanks(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r\n\v\f");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// "key: number" as scanf's "%[^:]: %d" reads it, limited to the range of an int.
std::optional<int> IntegerEntry(std::string_view file, std::string_view key) {
    const auto value = AfterKey(file, key);
    if (!value) {
        return std::nullopt;
    }
    std::string_view digits = SkipBlanks(*value);
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end == digits.data()) {
        return std::nullopt;
    }
    return number;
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
    const auto value = AfterKey(file, "font_name");
    if (!value) {
        return std::nullopt;
    }
    const std::string_view name = SkipBlanks(*value);
    const size_t end = name.find_first_of(",;");
    const std::string_view bytes = name.substr(0, end);
    if (bytes.empty()) {
        return std::nullopt;
    }
    return ConfigText(bytes);
}

// "text_text": everything after its first ':' and one blank, to the end of the file.
std::optional<QString> TextEntry(std::string_view file) {
    const auto value = AfterKey(file, "text_text");
    if (!value) {
        return std::nullopt;
    }
    const std::string_view text = value->empty() ? *value : value->substr(1);
    return ConfigText(text).value_or(QString());
}

// A text to write: none when its UTF-8 form with a terminator does not fit in kConfigTextLimit.
std::optional<std::string> WrittenText(const QString& text) {
    std::string bytes = text.toStdString();
    if (bytes.size() + 1 > kConfigTextLimit) {
        return std::nullopt;
    }
    return bytes;
}

void AddInteger(std::string& out, const char* key, long long value) {
    out += key;
    out += ": ";
    out += std::to_string(value);
    out += ";\n";
}

// The script's own folder in the user scripts folder; none for a name that is no plain folder
// name (empty, ".", "..", or with a slash), which could lead out of it.
std::optional<QString> ScriptFolder(const QString& scriptName) {
    if (scriptName.isEmpty() || scriptName == QLatin1String(".") ||
        scriptName == QLatin1String("..") || scriptName.contains(QLatin1Char('/')) ||
        scriptName.contains(QChar(0))) {
        return std::nullopt;
    }
    return QString::fromStdU16String(GetUserScriptsFolder()) + QLatin1Char('/') + scriptName;
}

const QString kConfigName = QStringLiteral(".text_input.cfg");

}  // namespace

TextInputState ScriptTextInputState(const QStringList& fonts, const QString& fontName, int style,
                                    int size, int alignment, uint8_t red, uint8_t green,
                                    uint8_t blue) {
    TextInputState state;
    state.fontIndex = std::max<int>(0, static_cast<int>(fonts.indexOf(fontName)));
    state.style = style >= 0 && style < static_cast<int>(kTextInputStyleNames.size()) ? style : 0;
    state.sizeIndex = SizeIndexOf(size).value_or(0);
    state.alignment = alignment >= 0 && alignment < kTextInputAlignments ? alignment : 0;
    state.colour = uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16;
    return state;
}

void ApplyTextInputConfig(std::string_view file, const TextInputKeeps& keeps,
                          const QStringList& fonts, TextInputState& state) {
    state.left = IntegerEntry(file, "xpos").value_or(state.left);
    state.top = IntegerEntry(file, "ypos").value_or(state.top);
    if (keeps.font) {
        if (const auto name = FontEntry(file)) {
            const qsizetype index = fonts.indexOf(*name);
            if (index >= 0) {
                state.fontIndex = static_cast<int>(index);
            }
        }
    }
    if (keeps.style) {
        const auto style = IntegerEntry(file, "font_style");
        if (style && *style >= 0 && *style < static_cast<int>(kTextInputStyleNames.size())) {
            state.style = *style;
        }
    }
    if (keeps.size) {
        if (const auto size = IntegerEntry(file, "font_size")) {
            state.sizeIndex = SizeIndexOf(*size).value_or(state.sizeIndex);
        }
    }
    if (keeps.alignment) {
        const auto alignment = IntegerEntry(file, "text_alignment");
        if (alignment && *alignment >= 0 && *alignment < kTextInputAlignments) {
            state.alignment = *alignment;
        }
    }
    if (keeps.colour) {
        const auto colour = IntegerEntry(file, "text_color");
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
    AddInteger(out, "xpos", state.left);
    AddInteger(out, "ypos", state.top);
    if (keeps.font) {
        if (const auto name = WrittenText(state.FontName(fonts))) {
            out += "font_name: " + *name + ";\n";
        }
    }
    if (keeps.style) {
        AddInteger(out, "font_style", state.style);
    }
    if (keeps.size) {
        AddInteger(out, "font_size", state.Size());
    }
    if (keeps.alignment) {
        AddInteger(out, "text_alignment", state.alignment);
    }
    if (keeps.colour) {
        AddInteger(out, "text_color", state.colour);
    }
    if (keeps.text) {
        if (const auto text = WrittenText(state.text)) {
            out += "text_text: " + *text;
        }
    }
    return out;
}

void LoadTextInputConfig(const QString& scriptName, const TextInputKeeps& keeps,
                         const QStringList& fonts, TextInputState& state) {
    const auto folder = ScriptFolder(scriptName);
    if (!folder) {
        return;
    }
    QDir().mkpath(*folder);  // a failure shows when the file is written
    std::string file;
    try {
        file = ReadFileToStringW((*folder + QLatin1Char('/') + kConfigName).toStdU16String());
    } catch (const CBadParam&) {
        return;  // no file yet, or one that cannot be read: the script's values stay
    }
    ApplyTextInputConfig(file, keeps, fonts, state);
}

void SaveTextInputConfig(const QString& scriptName, const TextInputKeeps& keeps,
                         const QStringList& fonts, const TextInputState& state) {
    constexpr const char* kCannotWrite = "ERROR CTextInput::CloseWindow() Can not open File.";
    const auto folder = ScriptFolder(scriptName);
    if (!folder) {
        throw CBadParam(kCannotWrite);
    }
    QDir().mkpath(*folder);
    const std::string path = (*folder + QLatin1Char('/') + kConfigName).toStdString();
    if (!ReplaceFileContent(path, TextInputConfigText(state, keeps, fonts))) {
        throw CBadParam(kCannotWrite);
    }
}

}  // namespace zorvik
