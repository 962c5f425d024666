/*
 * Each side sets its own flag and reads the other's under one lock, so whichever comes second, the
 * close request or the window, learns of the first.
 */
#include "zorvik/script/script_dialog.h"

namespace zorvik {

bool CScriptDialog::RequestClose() {
    std::lock_guard lock(m_lock);
    m_closeRequested = true;
    return m_hasWindow;
}

bool CScriptDialog::WindowMade() {
    std::lock_guard lock(m_lock);
    m_hasWindow = true;
    return m_closeRequested;
}

void CScriptDialog::WindowGone() {
    std::lock_guard lock(m_lock);
    m_hasWindow = false;
}

bool CScriptDialog::CloseRequested() const {
    std::lock_guard lock(m_lock);
    return m_closeRequested;
}

}  // namespace zorvik
