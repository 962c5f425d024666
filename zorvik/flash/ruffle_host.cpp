#include "zorvik/flash/ruffle_host.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPixmap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "zorvik/flash/flash_scheme.h"
#include "zorvik/flash/ruffle_component.h"

namespace zorvik {

namespace {

Q_LOGGING_CATEGORY(lcFlashPage, "zorvik.flash.page", QtWarningMsg)

// The player page's console goes to a logging category of its own, not to the program's output:
// the player's notes (an audio context that a page without a user may not start, and the like)
// say nothing to the user. Errors still show as warnings.
class CPlayerPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (level == ErrorMessageLevel) {
            qCWarning(lcFlashPage).noquote() << source << line << message;
        } else {
            qCDebug(lcFlashPage).noquote() << source << line << message;
        }
    }
};

}  // namespace

CRuffleHost::CRuffleHost(std::optional<QString> componentFolder)
    : m_component(std::move(componentFolder)) {}

CRuffleHost::~CRuffleHost() = default;

int32_t CRuffleHost::Version() const {
    return m_component ? kRuffleFlashVersion : 0;
}

void CRuffleHost::Create(int width, int height) {
    if (!m_component) {
        throw CNoFlashError();
    }
    PrepareFlashWebEngine();
    // Off the record: nothing of the page is kept on disk.
    m_profile = std::make_unique<QWebEngineProfile>();
    m_scheme = std::make_unique<CFlashSchemeHandler>(*m_component);
    m_profile->installUrlSchemeHandler(kFlashScheme, m_scheme.get());
    m_page = std::make_unique<CPlayerPage>(m_profile.get());
    m_page->setBackgroundColor(Qt::transparent);
    m_page->setAudioMuted(true);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_view = std::make_unique<QWebEngineView>();
    m_view->setPage(m_page.get());
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(width, height);
}

void CRuffleHost::Resize(int width, int height) {
    if (m_view) {
        m_view->resize(width, height);
    }
}

void CRuffleHost::LoadMovie(const std::string& path) {
    if (!m_page) {
        return;
    }
    m_scheme->SetMovie(QString::fromStdString(path));
    m_page->load(FlashPageUrl());
    // Shown, though never on screen: a hidden page would not run the movie's frames. Only once
    // the page loads: a view shown before its first load gets its window mapped on the desktop
    // by Qt WebEngine, whatever WA_DontShowOnScreen says.
    if (!m_view->isVisible()) {
        m_view->show();
    }
}

QImage CRuffleHost::Grab() {
    if (!m_view) {
        return {};
    }
    QImage picture = m_view->grab().toImage();
    if (picture.size() != m_view->size()) {
        picture = picture.scaled(m_view->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void CRuffleHost::CallFunction(const std::string& request, MovieCallAnswer answered) {
    if (!m_page) {
        answered({});
        return;
    }
    const QByteArray argument =
        QJsonDocument(QJsonArray{QString::fromStdString(request)}).toJson(QJsonDocument::Compact);
    const QString script =
        "window.zorvikCallFunction ? window.zorvikCallFunction(..." + argument + ") : \"\"";
    m_page->runJavaScript(script, [answered = std::move(answered)](const QVariant& result) {
        answered(result.toString().toStdString());
    });
}

std::unique_ptr<IMovieHost> MakeRuffleHost() {
    return std::make_unique<CRuffleHost>(FindRuffleComponent());
}

}  // namespace zorvik
