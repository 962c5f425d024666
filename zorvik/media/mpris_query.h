// One query of the MPRIS media players on the session bus (org.mpris.MediaPlayer2.*).
#pragma once

#include <QDBusConnection>
#include <QString>
#include <chrono>
#include <memory>

namespace zorvik {

// The players are asked in the order of their bus names; the text (MprisTrackText) of the first
// that reports the PlaybackStatus "Playing", or empty when none does. Each call on the bus waits
// at most `timeout`: a player that does not answer in time reports nothing.
QString QueryMprisPlayers(const QDBusConnection& bus, std::chrono::milliseconds timeout);

class CSessionBus;

// The poller's query. It keeps its connection to the session bus from one query to the next and
// connects again when the bus went away; without a session bus it finds nothing. Used by one
// thread at a time.
class CMprisQuery {
public:
    explicit CMprisQuery(std::chrono::milliseconds timeout);
    ~CMprisQuery();
    CMprisQuery(const CMprisQuery&) = delete;
    CMprisQuery& operator=(const CMprisQuery&) = delete;
    QString operator()();

private:
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<CSessionBus> m_bus;
};

}  // namespace zorvik
