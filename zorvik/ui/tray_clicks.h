// The clicks on the tray icon, as the icon reports them (UM_TRAY_NOTIFY): a left click opens the
// menu one second later unless a double click follows within that second (which shows the main
// window); a right click (or the keyboard's context menu) opens the menu at once. The second is
// timer 1026.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>

namespace zorvik {

class CTrayClicks : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerId = 1026;
    static constexpr int kDelayMs = 1000;

    struct Actions {
        std::function<QPoint()> cursorPosition;
        std::function<void(QPoint)> showMenu;
        std::function<void()> showMainWindow;  // WM_COMMAND 32771 to the main dialog
    };
    explicit CTrayClicks(Actions actions);

    // UM_TRAY_NOTIFY: true when the click was one of those above (Trigger: the left button
    // went down; DoubleClick; Context: the right button or the context-menu key).
    bool HandleNotify(QSystemTrayIcon::ActivationReason reason);
    // WM_TIMER: true for timer 1026. The timer's own expiry calls this.
    bool HandleTimer(int timerId);

    bool ClickPending() const { return m_pending.load(std::memory_order_relaxed) != 0; }
    const QTimer& Timer() const { return m_timer; }

private:
    bool CancelPending();

    Actions m_actions;
    std::atomic<int32_t> m_pending{0};
    QPoint m_clickPosition;
    QTimer m_timer;
};

}  // namespace zorvik
