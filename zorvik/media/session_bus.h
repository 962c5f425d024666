// One private connection to the user's session bus, closed when the object goes. Only a bus that
// exists is used: the address of DBUS_SESSION_BUS_ADDRESS, or else the socket bus in
// $XDG_RUNTIME_DIR; a bus is never launched for the asker.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace zorvik {

// The session bus address, or none when there is no session bus.
std::optional<QString> SessionBusAddress();

class CSessionBus {
public:
    CSessionBus();
    ~CSessionBus();
    CSessionBus(const CSessionBus&) = delete;
    CSessionBus& operator=(const CSessionBus&) = delete;

    bool Connected() const { return m_connection.isConnected(); }
    const QDBusConnection& Connection() const { return m_connection; }

private:
    QString m_name;
    QDBusConnection m_connection;
};

}  // namespace zorvik
