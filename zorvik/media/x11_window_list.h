// The titles of top-level windows on the X display that $DISPLAY names, looked up by window class
// (either name of WM_CLASS). One connection, opened at first use and again after it broke; a lookup
// waits for the server's answers at most a short time, after which it finds nothing, and later
// lookups find nothing at once until the server answers again.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace zorvik {

class CX11WindowList {
public:
    explicit CX11WindowList(std::chrono::milliseconds replyTimeout);
    ~CX11WindowList();
    CX11WindowList(const CX11WindowList&) = delete;
    CX11WindowList& operator=(const CX11WindowList&) = delete;

    // The title (_NET_WM_NAME, else WM_NAME) of the topmost top-level window of class
    // `className`; none when there is no display, no such window, or it has no title.
    std::optional<QString> TitleOfClass(const QString& className);

    // How waiting for the server ended.
    enum class Wait { kAnswered, kTimedOut, kBroken };

private:
    struct Connection;
    // `outcome`: whether the server answered everything, fell silent or the connection broke.
    std::optional<QString> Lookup(Connection& connection, const QString& className, Wait& outcome);

    const std::chrono::milliseconds m_replyTimeout;
    std::mutex m_mutex;  // one lookup at a time on the connection
    std::unique_ptr<Connection> m_connection;
};

}  // namespace zorvik
