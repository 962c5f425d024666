/*
 * Answers the player page's requests from a fixed set of files. requestStarted() checks the host,
 * SourceOf() turns the path into a file and MIME type, and the opened file is handed to the job as
 * the reply. PrepareFlashWebEngine() registers the scheme these requests use.
 */
#include "zorvik/flash/flash_scheme.h"

#include <unistd.h>

#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "flash/ruffle_pin.h"

namespace zorvik {

void PrepareFlashWebEngine() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // Chromium refuses its sandbox to the root user.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        // Set only when the variable is absent, so a value from the environment wins.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QWebEngineUrlScheme scheme(kFlashScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl FlashPageUrl() {
    return QUrl(QString(kFlashScheme) + "://player/page.html");
}

CFlashSchemeHandler::CFlashSchemeHandler(QString componentFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_component(std::move(componentFolder)) {}

CFlashSchemeHandler::Source CFlashSchemeHandler::SourceOf(const QString& path) const {
    if (path == "/page.html") {
        return {":/zorvik/flash/player.html", "text/html"};
    }
    for (const char* script : {"local_fetch.js", "player.js", "external_call.js"}) {
        if (path == QString("/") + script) {
            return {QString(":/zorvik/flash/") + script, "text/javascript"};
        }
    }
    // Until SetMovie() has given a path, a request for the movie ends as not found.
    if (path == "/movie.swf" && !m_movie.isEmpty()) {
        return {m_movie, "application/x-shockwave-flash"};
    }
    // The request is compared with the pinned names and never joined to the folder, so
    // "/ruffle/../x" matches nothing.
    for (const auto& pinned : ruffle_pin::kFiles) {
        const QString name = QString::fromLatin1(pinned.name.data(), pinned.name.size());
        if (path == "/ruffle/" + name) {
            return {m_component + "/" + name,
                    name.endsWith(".wasm") ? "application/wasm" : "text/javascript"};
        }
    }
    return {};
}

void CFlashSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // With another host the source stays empty and takes the same not-found exit as an unknown
    // path.
    const Source source = url.host() == "player" ? SourceOf(url.path()) : Source{};
    if (source.file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the file: the reply is read after this function returns, so a local QFile would
    // be gone too early.
    auto* file = new QFile(source.file, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(source.mimeType, file);
}

}  // namespace zorvik
