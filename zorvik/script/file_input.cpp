/*
 * Carries a script's file dialog from opening to closing, with the engine's map leading from a
 * handle to its dialog. Opening loads the saved settings and then asks for the window; from then
 * on the window's setters and the script's reads meet in one locked state. Closing takes the
 * dialog out of the map, asks the window to close and saves the settings. File access and
 * callbacks happen outside the lock.
 */
#include "zorvik/script/file_input.h"

#include <utility>

#include "common/exceptions.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace {

constexpr int kOpenWindow = 1;
constexpr int kCloseWindow = 2;

CFileInput& FindDialog(CMovique& engine, unsigned long handle) {
    const auto& dialogs = engine.FileInputDialogs();
    // A handle above 32 bits counts as not found instead of being narrowed; 4294967297 would
    // otherwise find dialog 1.
    const auto found =
        handle > UINT32_MAX ? dialogs.end() : dialogs.find(static_cast<uint32_t>(handle));
    // The cast gives null for an entry of another dialog type, so that case ends in the same
    // exception as an unknown handle.
    auto* dialog =
        found == dialogs.end() ? nullptr : dynamic_cast<CFileInput*>(found->second.Get());
    if (!dialog) {
        throw CBadParam(kNoSuchFileDialog);
    }
    // The reference is borrowed from the map and lasts only as long as something else holds the
    // dialog.
    return *dialog;
}

}  // namespace

CFileInput::CFileInput(QString title, QString scriptName, bool keepFiles, unsigned long mode)
    : m_title(std::move(title)),
      m_scriptName(std::move(scriptName)),
      m_keepFiles(keepFiles),
      m_layout(mode == 1 ? Layout::Pictures : Layout::Movie) {}

void CFileInput::Open(ScriptDialogCallback fileInput) {
    // The file is read into a local object so that the lock is held only for the move, not during
    // disk access. The state is in place before the window is asked for, so the window starts from
    // the loaded values.
    FileInputState read;
    LoadFileInputConfig(m_scriptName, m_keepFiles, read);
    {
        std::lock_guard lock(m_lock);
        m_state = std::move(read);
    }
    // Called after the lock is released: m_lock is not recursive, and a callback that read the
    // state on this thread would deadlock.
    if (fileInput) {
        fileInput(kOpenWindow, this);
    }
}

CFileInput::Reading CFileInput::Read() {
    std::lock_guard lock(m_lock);
    // Braces guarantee evaluation from left to right, and one lock covers all of it, so the file
    // name and its new-file flag belong together. TakeNewFile changes the state, which is why Read
    // is not const.
    return {m_state.CurrentFile(), m_state.TakeNewFile(), m_state.stepA,
            m_state.stepB,         m_state.stretch,       m_state.slideshow};
}

void CFileInput::CloseWindow(ScriptDialogCallback fileInput) {
    // RequestClose stands first so that it runs even without a callback. When it returns false no
    // message is sent, but the settings are still saved.
    if (RequestClose() && fileInput) {
        fileInput(kCloseWindow, this);
    }
    SaveFileInputConfig(m_scriptName, m_keepFiles, State());
}

FileInputState CFileInput::State() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

QString CFileInput::CurrentFile() const {
    std::lock_guard lock(m_lock);
    return m_state.CurrentFile();
}

void CFileInput::SetFileName(const QString& name) {
    std::lock_guard lock(m_lock);
    m_state.SetFileName(name);
}

void CFileInput::SetStretch(bool on) {
    std::lock_guard lock(m_lock);
    m_state.stretch = on;
}

void CFileInput::SetSlideshow(bool on) {
    std::lock_guard lock(m_lock);
    m_state.slideshow = on;
}

void CFileInput::StepA(int delta) {
    std::lock_guard lock(m_lock);
    // Steps add up until the script reads them, so two steps of +1 between reads appear as 2 more.
    // Read does not reset the counter.
    m_state.stepA += delta;
}

void CFileInput::StepB(int delta) {
    std::lock_guard lock(m_lock);
    m_state.stepB += delta;
}

QPoint CFileInput::Position() const {
    std::lock_guard lock(m_lock);
    return {m_state.left, m_state.top};
}

void CFileInput::SetPosition(QPoint position) {
    std::lock_guard lock(m_lock);
    m_state.left = position.x();
    m_state.top = position.y();
}

uint32_t OpenFileInputDialog(CMovique& engine, const QString& title, const QString& scriptName,
                             bool keepFiles, unsigned long mode) {
    const CRefPtr<CFileInput> dialog = MakeRef<CFileInput>(title, scriptName, keepFiles, mode);
    const uint32_t handle = engine.TakeFileInputHandle();
    // Stored before Open, so the map holds its reference by the time the callback passes the
    // dialog on.
    engine.FileInputDialogs()[handle] = dialog;
    dialog->Open(engine.Callbacks().fileInput);
    return handle;
}

CFileInput::Reading ReadFileInputDialog(CMovique& engine, unsigned long handle) {
    return FindDialog(engine, handle).Read();
}

void CloseFileInputDialog(CMovique& engine, unsigned long handle) {
    // Takes a reference of its own, because erasing the map's entry could otherwise destroy the
    // dialog before CloseWindow runs.
    CRefPtr<CFileInput> dialog(&FindDialog(engine, handle));
    // The cast loses nothing, as FindDialog has already thrown for larger values. Since the entry
    // goes first, the handle is gone even when saving the settings throws.
    engine.FileInputDialogs().erase(static_cast<uint32_t>(handle));
    dialog->CloseWindow(engine.Callbacks().fileInput);
}

}  // namespace zorvik
