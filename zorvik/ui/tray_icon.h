// The program's icon in the notification area: icon 158, tooltip 131, the popup menu (first
// submenu of menu 134) and the balloon (text 133, title 134). Activations of the icon reach the
// main dialog as posted UM_TRAY_NOTIFY messages with Qt's activation reason; the menu's commands
// reach it as sent commands (CMainDialog::SendCommand).
//
// Where the desktop has no notification area the icon is not shown; Available() tells. The
// icon is re-added when a notification area appears later (the desktop's "TaskbarCreated").
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/settings.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/balloon_rule.h"
#include "zorvik/ui/tray_clicks.h"

class QAction;
class QMenu;

namespace zorvik {

class CMainDialog;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    enum class Action { Add, Modify };

    // `ticks` is the balloon rule's clock, `available` tells whether there is a notification area
    // (both default to the real ones).
    CTrayIcon(CMainDialog& mainDialog, SettingsRecord& settings,
              CBalloonRule::TickSource ticks = {}, std::function<bool()> available = {});
    ~CTrayIcon() override;

    // Adds the icon, then loads menu 134. Throws CGLE "ERROR CreateTrayIcon()  Failed
    // _LoadMenu()" when the menu is missing.
    void Create();
    // Adds or updates the icon, with the balloon when it is due.
    void Setup(Action action);
    // Deletes the icon and the menu.
    void Remove();

    // UM_TRAY_NOTIFY and timer 1026.
    bool HandleNotify(QSystemTrayIcon::ActivationReason reason) {
        return m_clicks.HandleNotify(reason);
    }
    bool HandleTimer(int timerId) { return m_clicks.HandleTimer(timerId); }
    const CTrayClicks& Clicks() const { return m_clicks; }

    // A line under the tooltip (string 131), e.g. that the video driver does not run; empty for
    // none.
    void SetToolTipNote(const QString& note);
    QString ToolTip() const;

    void SetCommandChecked(int commandId, bool checked);
    bool IsCommandChecked(int commandId) const;
    QMenu* Menu() const { return m_menu; }
    // The popup menu at `position`, the main dialog brought to the front first.
    void ShowMenu(QPoint position);

    // Whether the desktop has a notification area at this moment.
    static bool Available();
    // Whether the icon is in the notification area.
    bool Shown() const;
    // Where the icon is on the screen; empty while it is not shown or the notification area
    // does not tell.
    QRect IconGeometry() const;
    // The desktop's "TaskbarCreated", polled every two seconds: when a notification area has
    // appeared since the last look, the icon is added again; when it has gone, NotificationAreaGone
    // is emitted (the program is then reached through its window).
    void CheckNotificationArea();
    // The icon itself (null before Create), for the window's tests.
    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    // The texts of the last balloon (empty while none was shown), for the window's tests.
    const QString& LastBalloonTitle() const { return m_lastBalloonTitle; }

signals:
    void NotificationAreaGone();

private:
    void OnCommand(QAction* action);

    CMainDialog& m_dialog;
    SettingsRecord& m_settings;
    std::function<bool()> m_available;
    CBalloonRule m_balloon;
    CTrayClicks m_clicks;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QMenu* m_menu = nullptr;  // a child of the main dialog
    QTimer m_watch;
    bool m_wasAvailable = false;
    QString m_lastBalloonTitle;
    QString m_toolTipNote;
};

}  // namespace zorvik
