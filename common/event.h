// CEvent: an auto-reset or manual-reset event on a mutex and condition variable, with timed waits
// and a wait for either of two events.
#pragma once

#include <cstdint>
#include <vector>

namespace zorvik {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;  // a wait without time limit
inline constexpr int kWaitTimeout = -1;             // WaitForEither: neither came in time

class CEvent;
// Waits until `first` or `second` is set: returns 0 or 1 (the first one when both are set; only
// that one is consumed), or kWaitTimeout.
int WaitForEither(CEvent& first, CEvent& second, uint32_t timeoutMs);
inline int WaitForEither(CEvent& first, CEvent& second);  // without time limit

class CEvent {
public:
    // An auto-reset event lets exactly one waiter through per Set and then clears itself; a
    // manual-reset event stays set until Reset.
    explicit CEvent(bool manualReset = false, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) set within timeoutMs (kInfinite: no limit).
    bool Wait(uint32_t timeoutMs = kInfinite);

    friend int WaitForEither(CEvent& first, CEvent& second, uint32_t timeoutMs);

private:
    struct Waiter;
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);
    void ConsumeLocked();

    const bool m_manualReset;
    bool m_set;
    std::vector<Waiter*> m_waiters;
};

inline int WaitForEither(CEvent& first, CEvent& second) {
    return WaitForEither(first, second, kInfinite);
}

}  // namespace zorvik
