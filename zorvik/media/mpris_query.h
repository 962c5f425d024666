// One query of the MPRIS media players on the session bus (org.mpris.MediaPlayer2.*).
#pragma once

#include <QDBusConnection>
#include <QString>
#include <chrono>

namespace zorvik {

// The players are asked in the order of their bus names; the text (MprisTrackText) of the first
// that reports the PlaybackStatus "Playing", or empty when none does. Each call on the bus waits
// at most `timeout`: a player that does not answer in time reports nothing.
QString QueryMprisPlayers(const QDBusConnection& bus, std::chrono::milliseconds timeout);

// The poller's query: one connection to the session bus for the query, or empty text when there
// is no session bus.
QString QueryMpris(std::chrono::milliseconds timeout);

}  // namespace zorvik
