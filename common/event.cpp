#include "common/event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorvik {

namespace {
// One lock guards the state of every event, so that a thread can wait for two events at once.
// It is held only for a few instructions at a time. Never destroyed, so events may still be used
// by objects that static destruction ends.
std::mutex& EventMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

using Clock = std::chrono::steady_clock;

// Waits on `wake` until `ready` holds or the time is up; true when ready.
template <typename Ready>
bool WaitUntilReady(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                    uint32_t timeoutMs, Ready ready) {
    if (timeoutMs == kInfinite) {
        wake.wait(lock, ready);
        return true;
    }
    return wake.wait_until(lock, Clock::now() + std::chrono::milliseconds(timeoutMs), ready);
}
}  // namespace

// A thread waiting in Wait or WaitForEither; registered with each event it waits for.
struct CEvent::Waiter {
    std::condition_variable wake;
};

CEvent::CEvent(bool manualReset, bool initiallySet)
    : m_manualReset(manualReset), m_set(initiallySet) {}

CEvent::~CEvent() = default;

void CEvent::Set() {
    std::lock_guard lock(EventMutex());
    m_set = true;
    for (Waiter* waiter : m_waiters) {
        waiter->wake.notify_one();
    }
}

void CEvent::Reset() {
    std::lock_guard lock(EventMutex());
    m_set = false;
}

void CEvent::AddWaiter(Waiter* waiter) {
    m_waiters.push_back(waiter);
}

void CEvent::RemoveWaiter(Waiter* waiter) {
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), waiter));
}

void CEvent::ConsumeLocked() {
    if (!m_manualReset) {
        m_set = false;
    }
}

bool CEvent::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(EventMutex());
    Waiter waiter;
    AddWaiter(&waiter);
    bool ready = WaitUntilReady(lock, waiter.wake, timeoutMs, [this] { return m_set; });
    RemoveWaiter(&waiter);
    if (ready) {
        ConsumeLocked();
    }
    return ready;
}

int WaitForEither(CEvent& first, CEvent& second, uint32_t timeoutMs) {
    std::unique_lock lock(EventMutex());
    CEvent::Waiter waiter;
    first.AddWaiter(&waiter);
    second.AddWaiter(&waiter);
    bool ready =
        WaitUntilReady(lock, waiter.wake, timeoutMs, [&] { return first.m_set || second.m_set; });
    first.RemoveWaiter(&waiter);
    second.RemoveWaiter(&waiter);
    if (!ready) {
        return kWaitTimeout;
    }
    CEvent& signalled = first.m_set ? first : second;
    signalled.ConsumeLocked();
    return &signalled == &first ? 0 : 1;
}

}  // namespace zorvik
