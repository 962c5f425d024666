// The now-playing text of one MPRIS player that reports "Playing": artist, title and album of its
// metadata, then the player's name, separated by " - ".
#pragma once

#include <QString>
#include <QVariantMap>

namespace zorvik {

// `metadata` is the player's Metadata property (xesam:artist a list of names, joined by ", ";
// xesam:title and xesam:album texts). A value that is missing is left out; a value that is there
// but empty still brings its separator when text comes before it. `playerName` is appended
// (after " - ") only when the text is not empty.
QString MprisTrackText(const QVariantMap& metadata, const QString& playerName);

}  // namespace zorvik
