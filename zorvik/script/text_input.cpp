/*
 * Guards the dialog's values with one lock, so the window can change them while the engine thread
 * reads. Open merges the saved settings before the window is requested, so it starts from the
 * final values; CloseWindow saves a copy of them.
 */
#include "zorvik/script/text_input.h"

#include <utility>

#include "zorvik/script/installed_fonts.h"

namespace zorvik {

CTextInput::CTextInput(QString title, QString scriptName, const TextInputKeeps& keeps,
                       TextInputState values)
    : m_title(std::move(title)),
      m_scriptName(std::move(scriptName)),
      m_keeps(keeps),
      m_state(std::move(values)) {}

void CTextInput::Open(ScriptDialogCallback callback) {
    {
        // The lock ends with this block because the mutex is not recursive: a callback that read
        // State() on this thread would otherwise deadlock.
        std::lock_guard lock(m_lock);
        LoadTextInputConfig(m_scriptName, m_keeps, InstalledFontFamilies(), m_state);
    }
    if (callback)
        callback(1, this);
}

void CTextInput::CloseWindow(ScriptDialogCallback callback) {
    // Asking for the close comes first, so a failed save, which throws, does not keep the window
    // open.
    if (RequestClose() && callback)
        callback(2, this);
    SaveTextInputConfig(m_scriptName, m_keeps, InstalledFontFamilies(), State());
}

TextInputState CTextInput::State() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

void CTextInput::AppendLine(const QString& line) {
    std::lock_guard lock(m_lock);
    m_state.AppendLine(line);
}

void CTextInput::SetFontIndex(int index) {
    std::lock_guard lock(m_lock);
    m_state.fontIndex = index;
}

void CTextInput::SetStyle(int style) {
    // An index outside the table is ignored and the old style stays, so the stored value can still
    // index the style names.
    if (style < 0 || style >= static_cast<int>(kTextInputStyleNames.size()))
        return;
    std::lock_guard lock(m_lock);
    m_state.style = style;
}

void CTextInput::SetSizeIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kTextInputFontSizes.size()))
        return;
    std::lock_guard lock(m_lock);
    m_state.sizeIndex = index;
}

int CTextInput::NextAlignment() {
    std::lock_guard lock(m_lock);
    // The remainder wraps the last alignment round to 0.
    m_state.alignment = (m_state.alignment + 1) % kTextInputAlignments;
    return m_state.alignment;
}

void CTextInput::SetColour(uint32_t colour) {
    std::lock_guard lock(m_lock);
    m_state.colour = colour;
}

QPoint CTextInput::Position() const {
    std::lock_guard lock(m_lock);
    return {m_state.left, m_state.top};
}

void CTextInput::SetPosition(QPoint position) {
    std::lock_guard lock(m_lock);
    // Both coordinates change under one lock, so Position never pairs a new left with an old top.
    m_state.left = position.x();
    m_state.top = position.y();
}

}  // namespace zorvik
