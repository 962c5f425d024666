#include "zorvik/engine/flash/flash_host.h"

#include <utility>

#include "zorvik/engine/flash/picture_composite.h"

namespace zorvik {

CFlashHost::CFlashHost(MovieHostFactory factory, int32_t minimumVersion, int width, int height)
    : m_factory(factory), m_minimumVersion(minimumVersion), m_width(width), m_height(height) {}

CFlashHost::~CFlashHost() {
    // Only reached with a live player when the user-interface thread stopped serving tasks before
    // the movie was destroyed (shut-down): the process is ending, and a web page must not be torn
    // down off its thread.
    static_cast<void>(m_player.release());
}

void CFlashHost::Create() {
    std::unique_ptr<IMovieHost> player = m_factory ? m_factory() : nullptr;
    if (!player || player->Version() < m_minimumVersion) {
        throw CNoFlashError();
    }
    player->Create(m_width, m_height);
    m_player = std::move(player);
    Resize(m_width, m_height);
}

void CFlashHost::Resize(int width, int height) {
    m_width = width;
    m_height = height;
    m_drawnWidth = width;
    m_drawnHeight = height;
    if (m_player) {
        m_player->Resize(width, height);
    }
}

void CFlashHost::LoadMovie(const std::string& path) {
    if (m_player) {
        m_player->LoadMovie(path);
    }
}

void CFlashHost::Draw(QImage& picture, int width, int height) {
    if (!m_player) {
        return;
    }
    if (width != m_drawnWidth || height != m_drawnHeight) {
        Resize(width, height);
    }
    CompositeOver(picture, m_player->Grab());
}

void CFlashHost::CallFunction(const std::string& request, MovieCallAnswer answered) {
    if (m_player) {
        m_player->CallFunction(request, std::move(answered));
    } else {
        answered({});
    }
}

void CFlashHost::Destroy() {
    m_player.reset();
}

}  // namespace zorvik
