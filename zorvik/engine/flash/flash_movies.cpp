#include "zorvik/engine/flash/flash_movies.h"

#include <functional>
#include <future>
#include <utility>

#include "common/ui_task.h"

namespace zorvik {

namespace {

// Runs `work` on the user-interface thread and waits for it (not at all once tasks are aborted).
void RunOnUi(const std::function<void()>& work) {
    RunOnUiThread(work);
}

}  // namespace

CFlashMovies::CFlashMovies(MovieHostFactory factory, void (*installFlash)())
    : m_factory(factory), m_installFlash(installFlash) {}

CFlashMovies::~CFlashMovies() = default;

void CFlashMovies::Load(uintptr_t item, const std::string& movie, int width, int height) {
    if (m_hosts.count(item)) {
        return;
    }
    auto host = std::make_unique<CFlashHost>(m_factory, kMinimumFlashVersion, width, height);
    RunOnUi([&] {
        try {
            host->Create();
        } catch (const CNoFlashError&) {
            if (m_installFlash) {
                m_installFlash();
            }
            return;
        }
        host->LoadMovie(movie);
    });
    try {
        std::lock_guard lock(m_mapMutex);
        m_hosts.emplace(item, std::move(host));
    } catch (...) {
        DestroyOnUiThread(*host);
        throw;
    }
}

bool CFlashMovies::Unload(uintptr_t item) {
    const auto found = m_hosts.find(item);
    if (found == m_hosts.end()) {
        return false;
    }
    DestroyOnUiThread(*found->second);
    std::lock_guard lock(m_mapMutex);
    m_hosts.erase(found);
    return true;
}

std::optional<std::string> CFlashMovies::Call(uintptr_t item, const std::string& request) {
    const auto found = m_hosts.find(item);
    if (found == m_hosts.end()) {
        return std::nullopt;
    }
    // This thread waits for the answer, not the user-interface thread: the page makes no progress
    // while that thread waits in an event loop of its own inside a UI task (a call made while the
    // page was still loading then always ran into the limit).
    auto promise = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = promise->get_future();
    CFlashHost& host = *found->second;
    bool asked = false;
    RunOnUi([&] {
        asked = true;
        host.CallFunction(request,
                          [promise](std::string text) { promise->set_value(std::move(text)); });
    });
    if (!asked || answer.wait_for(kFlashCallTimeout) != std::future_status::ready) {
        return std::string();
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::string();  // the player went without answering
    }
}

bool CFlashMovies::Draw(uintptr_t item, QImage& picture) {
    const auto found = m_hosts.find(item);
    if (found == m_hosts.end()) {
        return false;
    }
    CFlashHost& host = *found->second;
    RunOnUi([&] { host.Draw(picture, picture.width(), picture.height()); });
    return true;
}

void CFlashMovies::Clear() {
    for (auto& [item, host] : m_hosts) {
        DestroyOnUiThread(*host);
    }
    std::lock_guard lock(m_mapMutex);
    m_hosts.clear();
}

void CFlashMovies::DestroyAll() {
    std::lock_guard lock(m_mapMutex);
    for (auto& [item, host] : m_hosts) {
        host->Destroy();
    }
}

void CFlashMovies::DestroyOnUiThread(CFlashHost& host) {
    RunOnUi([&] { host.Destroy(); });
}

}  // namespace zorvik
