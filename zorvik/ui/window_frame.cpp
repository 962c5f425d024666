/*
 * Asks the X server, over Qt's own xcb connection, where a window and its frame are. Both public
 * functions find the window's id, query the server and wait for each reply, then convert device
 * pixels into the widget's coordinates. Nothing is cached, so every call costs round trips to the
 * server.
 */
#include "zorvik/ui/window_frame.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace zorvik {

namespace {

// Replies of xcb are malloc'd.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
// A failed request gives a null reply, which the callers test for before reading it.
template <class Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X window of a shown top-level widget, or none.
xcb_window_t WindowOf(const QWidget& window) {
    if (!window.isWindow() || !window.isVisible())
        return XCB_WINDOW_NONE;
    // internalWinId() does not create a native window as winId() would; without one it gives 0,
    // which is XCB_WINDOW_NONE.
    return static_cast<xcb_window_t>(window.internalWinId());
}

// `rectangle` of the server (device pixels) in the widget's coordinates.
QRect Logical(const QWidget& window, QRect rectangle) {
    const qreal ratio = window.devicePixelRatioF();
    if (ratio == 1.0)
        return rectangle;
    // Rounds outwards so that the result covers the whole area: at ratio 1.5, x 100 and width 301
    // become 66.67 and 200.67, giving x 66 and width 202.
    return QRectF(rectangle.x() / ratio, rectangle.y() / ratio, rectangle.width() / ratio,
                  rectangle.height() / ratio)
        .toAlignedRect();
}

// The outer rectangle of `id` in root coordinates.
QRect OnRoot(xcb_connection_t* connection, xcb_window_t id, xcb_window_t root) {
    const auto geometry =
        Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const auto at = Owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
    if (!geometry || !at)
        return {};
    // The server's size and origin leave the border out. With a border of 2, an inner corner at x
    // 102 and a width of 800 give x 100 and width 804.
    const int border = geometry->border_width;
    return QRect(at->dst_x - border, at->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

}  // namespace

QRect ServerGeometry(const QWidget& window) {
    xcb_connection_t* connection = Connection();
    const xcb_window_t id = WindowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return {};
    // The tree is queried only for the root, which the translation below needs as its target.
    const auto tree =
        Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree)
        return {};
    const auto geometry =
        Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const auto at = Owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, tree->root, 0, 0), nullptr));
    if (!geometry || !at)
        return {};
    return Logical(window, QRect(at->dst_x, at->dst_y, geometry->width, geometry->height));
}

std::optional<QRect> ServerFrame(const QWidget& window) {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return std::nullopt;
    xcb_window_t id = WindowOf(window);
    if (id == XCB_WINDOW_NONE)
        return QRect();
    // Up from the window to the one whose parent is the root.
    for (bool reparented = false;; reparented = true) {
        const auto tree =
            Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return QRect();
        // On the first pass this means the window sits directly on the root and has no frame. For
        // a window inside a holder inside a frame, the third pass ends here with id being the
        // frame.
        if (tree->parent == tree->root)
            return reparented ? Logical(window, OnRoot(connection, id, tree->root)) : QRect();
        id = tree->parent;
    }
}

}  // namespace zorvik
