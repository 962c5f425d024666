#include "zorvik/media/now_playing.h"

#include <QDBusConnection>
#include <memory>

#include "common/exceptions.h"
#include "zorvik/media/mpris_query.h"

namespace zorvik {

CNowPlaying::CNowPlaying(NowPlayingTimes times)
    : m_poller([query = std::make_shared<CMprisQuery>(times.busTimeout)] { return (*query)(); },
               times.cycle),
      m_windows(times.windowTimeout) {}

QString CNowPlaying::GetMprisNowPlaying() {
    m_poller.Request();
    QString text = m_poller.Text();
    if (text.isEmpty()) {
        throw CNoInfoError();
    }
    return text;
}

QString CNowPlaying::GetPlayerWindowTitle(const QString& className) {
    std::optional<QString> title = m_windows.TitleOfClass(className);
    if (!title) {
        throw CNoInfoError();
    }
    return *title;
}

QString CNowPlaying::GetNowPlaying() {
    try {
        return GetMprisNowPlaying();
    } catch (const CNoInfoError&) {
    }
    try {
        QString title = GetPlayerWindowTitle(QString::fromLatin1(kVlcWindowClass));
        if (title != QLatin1String(kVlcIdleTitle)) {
            return title;
        }
    } catch (const CNoInfoError&) {
    }
    try {
        QString title = GetPlayerWindowTitle(QString::fromLatin1(kAudaciousWindowClass));
        if (title.contains(QLatin1String("[Paused]")) ||
            title.contains(QLatin1String("[Stopped]"))) {
            return {};
        }
        return title;
    } catch (const CNoInfoError&) {
    }
    return {};
}

namespace {

CNowPlaying& ProgramNowPlaying() {
    // Qt's D-Bus connection manager is made first, so that it outlives the poller at the end of
    // the process (statics end in the reverse order of their making): a poller still in its query
    // then finishes it before the manager goes.
    static const bool managerMade = [] {
        QDBusConnection::disconnectFromBus(QStringLiteral("zorvik-media-none"));
        return true;
    }();
    (void)managerMade;
    static CNowPlaying nowPlaying;
    return nowPlaying;
}

}  // namespace

QString GetNowPlaying() {
    return ProgramNowPlaying().GetNowPlaying();
}

}  // namespace zorvik
