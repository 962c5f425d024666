// CCompositingWatch: whether the desktop composes windows with their per-pixel alpha. On X11 a
// compositing manager owns the selection _NET_WM_CM_S<screen> (the screen of the program's
// display); the watch follows its coming and going through XFixes selection events, or by asking
// every two seconds on a server without XFixes. Other window systems (Wayland, offscreen) always
// compose.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

class QTimer;
struct xcb_connection_t;

namespace zorvik {

class CCompositingWatch : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit CCompositingWatch(QObject* parent = nullptr);
    ~CCompositingWatch() override;

    bool Active() const { return m_active; }

signals:
    void Changed(bool active);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Asks the X server for the selection's owner.
    void Check();
    void Set(bool active);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_selection = 0;   // the atom _NET_WM_CM_S<screen>
    uint8_t m_notifyEvent = 0;  // the event code of XFixes' selection notify; 0 without
    bool m_active = true;
    QTimer* m_poll = nullptr;
};

}  // namespace zorvik
