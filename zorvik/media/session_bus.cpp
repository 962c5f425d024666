/*
 * Finds the address of a session bus that already exists and holds one connection to it under a
 * name of its own; without an address the object is still built but stays unconnected.
 */
#include "zorvik/media/session_bus.h"

#include <QFileInfo>
#include <atomic>

namespace zorvik {

std::optional<QString> SessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        return address;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        return std::nullopt;
    }
    const QString socket = runtime + QStringLiteral("/bus");
    if (!QFileInfo(socket).exists()) {
        return std::nullopt;
    }
    return QStringLiteral("unix:path=") + socket;
}

namespace {

QString NextConnectionName() {
    // Qt looks connections up by name, so a repeated name would give back the existing connection
    // instead of a new one.
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("zorvik-media-%1").arg(counter.fetch_add(1));
}

QDBusConnection Connect(const QString& name) {
    const std::optional<QString> address = SessionBusAddress();
    if (!address) {
        return QDBusConnection(name);  // not connected
    }
    return QDBusConnection::connectToBus(*address, name);
}

}  // namespace

// The name is declared before the connection in the class, so it is already set when Connect reads
// it.
CSessionBus::CSessionBus() : m_name(NextConnectionName()), m_connection(Connect(m_name)) {}

CSessionBus::~CSessionBus() {
    // Qt keeps a connection open while a QDBusConnection still refers to it, so the member lets go
    // before the name is disconnected.
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_name);
}

}  // namespace zorvik
