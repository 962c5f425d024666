/*
 * Moves a dialog's state between memory and its settings text. Loading finds the path, reads the
 * file and lets ApplyFileInputConfig overlay what it finds on the caller's state; saving builds
 * the text with FileInputConfigText and writes it in one go. The two text functions must agree on
 * the layout, since the names have no key and are found by their place after the settings.
 */
#include "zorvik/script/file_input_state.h"

#include "common/exceptions.h"
#include "zorvik/script/script_dialog_config.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace {

const QString kConfigName = QStringLiteral(".file_input.cfg");
// Must equal the number of entries FileInputConfigText writes ahead of the names; otherwise a
// setting would be read as a file or a name skipped.
constexpr int kSettingLines = 4;

}  // namespace

void FileInputState::SetFileName(const QString& name) {
    if (name.isEmpty()) {
        return;
    }
    newFile = true;
    // Removing before prepending keeps a repeated choice from costing an entry: with 15 names,
    // choosing one of them gives 14, then 15, and nothing drops off. A new name makes 16, so the
    // oldest goes.
    recentFiles.removeOne(name);
    recentFiles.prepend(name);
    if (recentFiles.size() > kRecentFileLimit) {
        recentFiles.removeLast();
    }
}

void ApplyFileInputConfig(std::string_view file, bool keepFiles, FileInputState& state) {
    state.left = ConfigInteger(file, "xpos").value_or(state.left);
    state.top = ConfigInteger(file, "ypos").value_or(state.top);
    if (const auto stretch = ConfigInteger(file, "stretch")) {
        state.stretch = *stretch != 0;
    }
    if (const auto slideshow = ConfigInteger(file, "slideshow")) {
        state.slideshow = *slideshow != 0;
    }
    if (!keepFiles) {
        return;
    }
    size_t start = 0;
    for (int line = 0; line < kSettingLines; ++line) {
        const size_t end = file.find('\n', start);
        if (end == std::string_view::npos) {
            return;  // no recent files
        }
        start = end + 1;
    }
    while (start < file.size()) {
        const size_t end = file.find('\n', start);
        const std::string_view name = file.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Restored names leave newFile alone, so loading does not look like a fresh choice to the
        // script.
        state.recentFiles.append(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

std::string FileInputConfigText(const FileInputState& state, bool keepFiles) {
    std::string out;
    // The settings stand first because ConfigInteger takes a key's first occurrence: a recent file
    // called "xpos.avi" comes too late to be mistaken for the entry.
    AddConfigInteger(out, "xpos", state.left);
    AddConfigInteger(out, "ypos", state.top);
    AddConfigInteger(out, "stretch", state.stretch ? 1 : 0);
    AddConfigInteger(out, "slideshow", state.slideshow ? 1 : 0);
    if (keepFiles) {
        for (const QString& name : state.recentFiles) {
            out += name.toStdString();
            out += '\n';
        }
    }
    return out;
}

void LoadFileInputConfig(const QString& scriptName, bool keepFiles, FileInputState& state) {
    const auto path = ScriptConfigPath(scriptName, kConfigName);
    if (!path) {
        return;
    }
    if (const auto file = ReadScriptConfig(*path)) {
        ApplyFileInputConfig(*file, keepFiles, state);
    }
}

void SaveFileInputConfig(const QString& scriptName, bool keepFiles, const FileInputState& state) {
    if (!WriteScriptConfig(ScriptConfigPath(scriptName, kConfigName),
                           FileInputConfigText(state, keepFiles))) {
        throw CBadParam(kFileInputSaveFailed);
    }
}

}  // namespace zorvik
