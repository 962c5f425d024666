// The URL scheme through which a player page reads its files: the page itself and its scripts
// (built into the program), the pinned files of the Flash component and the one movie of the page.
// Nothing else is served.
//
//     zorvik-flash://player/page.html        the page (player.html)
//     zorvik-flash://player/ruffle/<file>    a pinned file of the component folder
//     zorvik-flash://player/movie.swf        the movie file
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace zorvik {

inline constexpr char kFlashScheme[] = "zorvik-flash";

// Registers the scheme with the web engine and lets its sandbox go where it cannot run (as
// root). Must run on the user-interface thread before the first page exists; later calls do
// nothing.
void PrepareFlashWebEngine();

// The address of the player page.
QUrl FlashPageUrl();

class CFlashSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit CFlashSchemeHandler(QString componentFolder, QObject* parent = nullptr);
    void SetMovie(QString path) { m_movie = std::move(path); }
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    // The file behind a path of the scheme and its MIME type; an empty file name when there is
    // none.
    struct Source {
        QString file;
        QByteArray mimeType;
    };
    Source SourceOf(const QString& path) const;

    QString m_component;
    QString m_movie;
};

}  // namespace zorvik
