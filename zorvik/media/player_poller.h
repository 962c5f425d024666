// A background thread that asks a media player for its text once per cycle while requests keep
// coming. The first request starts the thread; every request during a cycle keeps it running for
// one more cycle; a cycle without a request ends it. Requests never wait for the query: they read
// the text the latest cycle left behind (kept after the thread ends).
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zorvik {

class CPlayerPoller {
public:
    // `query` runs on the poller thread, once per cycle; its result (empty for nothing) becomes
    // the text. `cycle` is the pause after each query.
    CPlayerPoller(std::function<QString()> query, std::chrono::milliseconds cycle);
    // Wakes a running poller from its pause and waits until its query has returned.
    ~CPlayerPoller();
    CPlayerPoller(const CPlayerPoller&) = delete;
    CPlayerPoller& operator=(const CPlayerPoller&) = delete;

    // Registers one request and starts the thread when none runs. Throws CGLE
    // kThreadStartFailed when the thread cannot be created.
    void Request();
    // The text of the latest cycle.
    QString Text() const;

    // For tests: whether the thread runs, how many runs have started and how many queries have
    // returned.
    bool Running() const { return m_requests.load() != 0; }
    uint64_t Runs() const { return m_runs.load(); }
    uint64_t Cycles() const { return m_cycles.load(); }

private:
    void Run(std::stop_token stop);

    const std::function<QString()> m_query;
    const std::chrono::milliseconds m_cycle;

    // 0 while no thread runs; the poller sets it to 1 at the start of each cycle and requests
    // count up from there.
    std::atomic<uint32_t> m_requests{0};
    std::atomic<uint64_t> m_runs{0};
    std::atomic<uint64_t> m_cycles{0};

    mutable std::mutex m_textMutex;  // held only while the text is copied in or out
    QString m_text;

    std::mutex m_pauseMutex;  // the pause's wait only
    std::condition_variable_any m_pause;

    std::mutex m_threadMutex;  // the thread handle only
    std::jthread m_thread;
};

}  // namespace zorvik
