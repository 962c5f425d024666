/*
 * Tells a single click on the tray icon from a double click by holding the first one back until a
 * timer expires. HandleNotify marks the click as pending and starts the timer; the expiry, a
 * double click or a context click then takes the mark away through CancelPending.
 */
#include "zorvik/ui/tray_clicks.h"

namespace zorvik {

CTrayClicks::CTrayClicks(Actions actions) : m_actions(std::move(actions)) {
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { HandleTimer(kTimerId); });
}

// True only for the call that turns the flag from 1 to 0, so a held click opens the menu at most
// once.
bool CTrayClicks::CancelPending() {
    int32_t expected = 1;
    return m_pending.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
}

bool CTrayClicks::HandleNotify(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger: {
            int32_t expected = 0;
            if (!m_pending.compare_exchange_strong(expected, 1, std::memory_order_relaxed))
                return true;  // the first click's second is still running
            // Kept now, because the pointer may have moved by the time the timer opens the menu.
            m_clickPosition = m_actions.cursorPosition();
            m_timer.start();
            return true;
        }
        case QSystemTrayIcon::DoubleClick:
            if (CancelPending())
                m_timer.stop();
            m_actions.showMainWindow();
            return true;
        case QSystemTrayIcon::Context:
            if (CancelPending())
                m_timer.stop();
            m_actions.showMenu(m_actions.cursorPosition());
            return true;
        default:
            return false;
    }
}

bool CTrayClicks::HandleTimer(int timerId) {
    if (timerId != kTimerId)
        return false;
    if (CancelPending()) {
        m_timer.stop();
        m_actions.showMenu(m_clickPosition);
    }
    return true;
}

}  // namespace zorvik
