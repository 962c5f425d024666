#include "zorvik/media/player_poller.h"

#include <pthread.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "common/error_texts.h"
#include "common/exceptions.h"

namespace zorvik {

CPlayerPoller::CPlayerPoller(std::function<QString()> query, std::chrono::milliseconds cycle)
    : m_query(std::move(query)), m_cycle(cycle) {}

CPlayerPoller::~CPlayerPoller() {
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void CPlayerPoller::Request() {
    if (m_requests.fetch_add(1) + 1 != 1) {
        return;  // a poller runs and sees this request at the end of its cycle
    }
    std::lock_guard lock(m_threadMutex);
    try {
        // A previous thread has already given up its run (it set the count to 0): joining it
        // waits only for its return.
        m_thread = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
        m_runs.fetch_add(1);
    } catch (const std::system_error& error) {
        m_requests.store(0);
        const int code = error.code().value();
        throw CGLE(kThreadStartFailed, static_cast<uint32_t>(code ? code : EAGAIN));
    }
}

QString CPlayerPoller::Text() const {
    std::lock_guard lock(m_textMutex);
    return m_text;
}

void CPlayerPoller::Run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "zorvik-poller");
    for (;;) {
        m_requests.store(1);
        QString text = m_query();
        {
            std::lock_guard lock(m_textMutex);
            m_text = std::move(text);
        }
        m_cycles.fetch_add(1);
        {
            std::unique_lock lock(m_pauseMutex);
            m_pause.wait_for(lock, stop, m_cycle, [] { return false; });
        }
        if (stop.stop_requested()) {
            m_requests.store(0);
            return;
        }
        uint32_t quiet = 1;
        // No request during this cycle: the run ends. A request that comes after this exchange
        // finds 0 and starts a new thread, so none is lost.
        if (m_requests.compare_exchange_strong(quiet, 0)) {
            return;
        }
    }
}

}  // namespace zorvik
