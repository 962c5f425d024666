// The movie host on Ruffle: the player page (page/) in a web page of its own that is never shown
// on screen, with a transparent background, exactly the player's size. User-interface thread only.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "zorvik/engine/flash/movie_host.h"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace zorvik {

class CFlashSchemeHandler;

class CRuffleHost final : public IMovieHost {
public:
    // `componentFolder`: the verified component (none: the host has version 0 and cannot play).
    explicit CRuffleHost(std::optional<QString> componentFolder);
    ~CRuffleHost() override;

    int32_t Version() const override;
    void Create(int width, int height) override;
    void Resize(int width, int height) override;
    void LoadMovie(const std::string& path) override;
    QImage Grab() override;
    void CallFunction(const std::string& request, MovieCallAnswer answered) override;

private:
    std::optional<QString> m_component;
    // In this order, so that the view and the page go before the profile they live in.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<CFlashSchemeHandler> m_scheme;
    std::unique_ptr<QWebEnginePage> m_page;
    std::unique_ptr<QWebEngineView> m_view;
};

// The program's movie host factory: a Ruffle host on the component that FindRuffleComponent finds.
std::unique_ptr<IMovieHost> MakeRuffleHost();

}  // namespace zorvik
