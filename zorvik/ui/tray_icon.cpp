/*
 * Keeps the program's tray icon, its menu and its balloon, and passes what the user does with them
 * to the main dialog. Clicks are posted to the dialog and come back through HandleNotify to the
 * click logic, which opens the menu or sends the show command. Menu commands are sent to the
 * dialog directly. A repeating timer compares the notification area's presence with the last look,
 * adds the icon again when the area returns and emits a signal when it goes. Create must run
 * before the menu can be shown or ticked.
 */
#include "zorvik/ui/tray_icon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cerrno>

#include "common/exceptions.h"
#include "resources/menu_resource.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/main_dialog.h"
#include "zorvik/ui/messages.h"
#include "zorvik/ui/ui_errors.h"

namespace zorvik {

namespace {

constexpr int kBalloonTimeoutMs = 10000;
constexpr int kWatchIntervalMs = 2000;

}  // namespace

CTrayIcon::CTrayIcon(CMainDialog& mainDialog, SettingsRecord& settings,
                     CBalloonRule::TickSource ticks, std::function<bool()> available)
    : m_dialog(mainDialog),
      m_settings(settings),
      m_available(available ? std::move(available) : std::function<bool()>(&CTrayIcon::Available)),
      m_balloon(std::move(ticks)),
      m_clicks({[] { return QCursor::pos(); }, [this](QPoint p) { ShowMenu(p); },
                [this] { m_dialog.SendCommand(kCmdShow); }}) {
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &CTrayIcon::CheckNotificationArea);
}

CTrayIcon::~CTrayIcon() {
    Remove();
}

void CTrayIcon::Create() {
    Setup(Action::Add);
    m_menu = LoadMenu(kTrayMenu, &m_dialog);
    if (!m_menu)
        throw CGLE(ui_errors::kCreateTrayIconFailed, ENOENT);
    for (int id : {kCmdShow, kCmdExit, kCmdAutoPopup, kCmdHelpFile, kCmdUpdatePage,
                   kCmdStartWithSession, kCmdMoreAnimations, kCmdPackCreator}) {
        // A command that the menu does not hold is skipped without an error.
        if (QAction* action = FindMenuCommand(*m_menu, id))
            connect(action, &QAction::triggered, this, [this, action] { OnCommand(action); });
    }
    // The present state is noted before the watch starts, so the first poll reacts only to a
    // change.
    m_wasAvailable = m_available();
    m_watch.start();
}

void CTrayIcon::Setup(Action action) {
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // The clicks come to the main dialog the way the desktop's notifications do: posted.
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    m_dialog.Post(um::TrayNotify{reason});
                });
    }
    m_icon->setIcon(LoadIcon(kMainWindowIcon));
    m_icon->setToolTip(ToolTip());
    if (action == Action::Add) {
        // show() does nothing on an icon that already counts as visible, so it is hidden first to
        // be truly added again.
        m_icon->hide();
        if (m_available())
            m_icon->show();
    }
    // Without a notification area no balloon can show, so none is used up (first_run stays).
    if (m_available() && m_balloon.IsDue(m_settings)) {
        const QString text = LoadString(kBalloonText).left(255);
        const QString title = LoadString(kProgramCaption).left(63);
        if (!text.isEmpty() && !title.isEmpty()) {
            m_lastBalloonTitle = title;
            m_icon->showMessage(title, text, QSystemTrayIcon::Information, kBalloonTimeoutMs);
        }
    }
}

// The menu is a child of the main dialog, so this has to run while the dialog still exists. A
// second call, such as the destructor's, finds nothing left to delete.
void CTrayIcon::Remove() {
    m_watch.stop();
    m_icon.reset();
    delete m_menu;
    m_menu = nullptr;
}

bool CTrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool CTrayIcon::Shown() const {
    return m_icon && m_icon->isVisible();
}

QString CTrayIcon::ToolTip() const {
    const QString tip = LoadString(kTooltip);
    // The cut comes after joining, so a long text loses the end of the note first.
    return (m_toolTipNote.isEmpty() ? tip : tip + u'\n' + m_toolTipNote).left(127);
}

// The driver watch passes the same note again and again, and an unchanged one leaves the icon
// alone. Without an icon the note is still kept, and Setup uses it through ToolTip.
void CTrayIcon::SetToolTipNote(const QString& note) {
    if (note == m_toolTipNote)
        return;
    m_toolTipNote = note;
    if (m_icon)
        m_icon->setToolTip(ToolTip());
}

QRect CTrayIcon::IconGeometry() const {
    return Shown() ? m_icon->geometry() : QRect();
}

// The command's number is the action's data; an action without a number does nothing. When an
// unticked item is clicked, Qt has set the tick by now and it is cleared again here, which leaves
// the final state to SetCommandChecked.
void CTrayIcon::OnCommand(QAction* action) {
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (!ok)
        return;
    // A checkable item has toggled itself already; its tick follows the command's outcome.
    if (action->isCheckable())
        action->setChecked(!action->isChecked());
    m_dialog.SendCommand(id);
}

void CTrayIcon::SetCommandChecked(int commandId, bool checked) {
    // setChecked does not emit triggered, so setting a tick from here does not run the command
    // again.
    if (QAction* action = m_menu ? FindMenuCommand(*m_menu, commandId) : nullptr)
        action->setChecked(checked);
}

bool CTrayIcon::IsCommandChecked(int commandId) const {
    const QAction* action = m_menu ? FindMenuCommand(*m_menu, commandId) : nullptr;
    return action && action->isChecked();
}

void CTrayIcon::ShowMenu(QPoint position) {
    if (!m_menu)
        return;
    m_dialog.activateWindow();
    // The popup is the submenu under the first entry; if there is none, the whole menu opens
    // instead.
    QMenu* popup = m_menu->actions().isEmpty() ? nullptr : m_menu->actions().first()->menu();
    (popup ? popup : m_menu)->popup(position);
}

void CTrayIcon::CheckNotificationArea() {
    // The desktop's "TaskbarCreated": a notification area came (back); the icon is added again.
    const bool available = m_available();
    const bool gone = !available && m_wasAvailable;
    if (available && !m_wasAvailable)
        Setup(Action::Add);
    // Stored before the signal goes out, so a handler that leads back here does not see the same
    // change twice. With the area gone for several polls, only the first one emits.
    m_wasAvailable = available;
    if (gone) {
        if (m_icon)
            m_icon->hide();
        emit NotificationAreaGone();
    }
}

}  // namespace zorvik
