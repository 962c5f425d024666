/*
 * Tells whether a compositing manager runs on the X11 screen, by watching whether that screen's
 * _NET_WM_CM_Sn selection has an owner. The constructor finds the screen and the selection, asks
 * once, then either listens for XFixes owner events or, without that extension, asks again on a
 * timer. Both ways end in Set, which signals only a change. Without an X11 connection nothing is
 * set up.
 */
#include "zorvik/ui/compositing_watch.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

namespace zorvik {

namespace {

constexpr int kPollMilliseconds = 2000;

// Replies of xcb are malloc'd.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The root window of the screen that $DISPLAY names (the one the application connected to).
xcb_window_t RootOfDisplayScreen(xcb_connection_t* connection, int& screenNumber) {
    char* host = nullptr;
    int display = 0;
    screenNumber = 0;
    // A display string of ":0.1" gives screen 1; one that cannot be parsed counts as screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            return it.data->root;
    }
    // The named screen is not in the list: the first one is used, and the number goes back to 0 so
    // that the selection name matches the root.
    screenNumber = 0;
    it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

CCompositingWatch::CCompositingWatch(QObject* parent) : QObject(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    int screen = 0;
    const xcb_window_t root = RootOfDisplayScreen(connection, screen);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // The 0 lets the server create the atom if needed, so the watch works before any manager has
    // started.
    const auto atom = Owned(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    if (!atom || root == XCB_WINDOW_NONE)
        return;
    m_connection = connection;
    m_selection = atom->atom;
    // Nobody can be connected to Changed yet, so the first answer only sets m_active.
    Check();

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const auto version = xfixes && xfixes->present
                             ? Owned(xcb_xfixes_query_version_reply(
                                   connection, xcb_xfixes_query_version(connection, 1, 0), nullptr))
                             : Owned<xcb_xfixes_query_version_reply_t>(nullptr);
    if (version) {
        // A manager that crashes does not give up the selection itself, so the loss of its window
        // or connection is asked for as well.
        xcb_xfixes_select_selection_input(
            connection, root, m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection);
        // The server assigns the extension's event numbers at run time. A value other than 0 also
        // tells the destructor that the filter was installed.
        m_notifyEvent = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
    } else {
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, &CCompositingWatch::Check);
        m_poll->start(kPollMilliseconds);
    }
}

CCompositingWatch::~CCompositingWatch() {
    if (m_notifyEvent && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CCompositingWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off.
    if ((event->response_type & 0x7f) != m_notifyEvent)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection == m_selection)
        Set(notify->owner != XCB_WINDOW_NONE);
    return false;  // the application sees it too
}

void CCompositingWatch::Check() {
    const auto reply = Owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    // Without a reply the last known state stands.
    if (reply)
        Set(reply->owner != XCB_WINDOW_NONE);
}

void CCompositingWatch::Set(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    emit Changed(active);
}

}  // namespace zorvik
