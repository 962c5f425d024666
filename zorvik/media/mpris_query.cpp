/*
 * Asks the media players on the session bus, one after another, for what they are playing and
 * returns the first text that is not empty. CMprisQuery keeps the connection between calls, and
 * QueryMprisPlayers() lists the players, reads each one's properties and has the text made from
 * the metadata. A failed or late answer counts as no answer, so one broken player does not stop
 * the search.
 */
#include "zorvik/media/mpris_query.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <optional>

#include "zorvik/media/mpris_text.h"
#include "zorvik/media/session_bus.h"

namespace zorvik {

namespace {

// The trailing dot matters: PlayerName() cuts off exactly this prefix and must be left with a name
// that has no leading dot.
const QString kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The first argument of a method's answer, or none when the call failed or timed out.
std::optional<QVariant> CallForValue(const QDBusConnection& bus, const QDBusMessage& call,
                                     std::chrono::milliseconds timeout) {
    // Blocks the calling thread, and the timeout holds for each call, not for the whole query.
    // With two paused players before a playing one, that is ListNames, three GetAll and one
    // Identity: five calls, so up to 1 s at 200 ms each.
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().constFirst();
}

QVariantMap AsMap(const QVariant& value) {
    // Qt hands over a D-Bus map still marshalled as a QDBusArgument, for which toMap() would give
    // an empty map.
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

QVariant Unwrapped(const QVariant& value) {
    // Accepts a value with or without its D-Bus variant wrapper, so callers need not know which
    // form arrived.
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

QStringList PlayerNames(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    const auto names = CallForValue(
        bus,
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")),
        timeout);
    QStringList players;
    if (names) {
        for (const QString& name : names->toStringList()) {
            if (name.startsWith(kPlayerPrefix)) {
                players.append(name);
            }
        }
    }
    // The bus promises no order; sorting makes the same player win each time when several are
    // playing.
    std::sort(players.begin(), players.end());
    return players;
}

// The player's name as it gives it (Identity), else the last part of its bus name.
QString PlayerName(const QDBusConnection& bus, const QString& service,
                   std::chrono::milliseconds timeout) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, kObjectPath, kProperties, QStringLiteral("Get"));
    call << kRootInterface << QStringLiteral("Identity");
    if (const auto identity = CallForValue(bus, call, timeout)) {
        const QString text = Unwrapped(*identity).toString();
        if (!text.isEmpty()) {
            return text;
        }
    }
    // For "org.mpris.MediaPlayer2.player.instance7" the prefix is cut to "player.instance7" and
    // the first section gives "player".
    return service.mid(kPlayerPrefix.size()).section(QLatin1Char('.'), 0, 0);
}

// The player's text when it reports "Playing", else empty.
QString PlayingText(const QDBusConnection& bus, const QString& service,
                    std::chrono::milliseconds timeout) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, kObjectPath, kProperties, QStringLiteral("GetAll"));
    call << kPlayerInterface;
    const auto properties = CallForValue(bus, call, timeout);
    if (!properties) {
        return {};
    }
    const QVariantMap player = AsMap(*properties);
    // A missing status reads as an empty string and so counts as not playing.
    if (Unwrapped(player.value(QStringLiteral("PlaybackStatus"))).toString() !=
        QLatin1String("Playing")) {
        return {};
    }
    const QVariantMap metadata = AsMap(Unwrapped(player.value(QStringLiteral("Metadata"))));
    // The name costs another bus call, so it is asked for only once the player is known to be
    // playing.
    return MprisTrackText(metadata, PlayerName(bus, service, timeout));
}

}  // namespace

QString QueryMprisPlayers(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    for (const QString& service : PlayerNames(bus, timeout)) {
        QString text = PlayingText(bus, service, timeout);
        // A playing player without any text does not end the search; the next one is tried.
        if (!text.isEmpty()) {
            return text;
        }
    }
    return {};
}

CMprisQuery::CMprisQuery(std::chrono::milliseconds timeout) : m_timeout(timeout) {}
CMprisQuery::~CMprisQuery() = default;

QString CMprisQuery::operator()() {
    if (!m_bus || !m_bus->Connected()) {
        m_bus.reset();  // the old connection goes before a new one is made
        m_bus = std::make_unique<CSessionBus>();
    }
    // A failed connection yields an empty text, and the next call tries to connect again.
    if (!m_bus->Connected()) {
        return {};
    }
    return QueryMprisPlayers(m_bus->Connection(), m_timeout);
}

}  // namespace zorvik
