// The in-use counter of a dialog that refuses a second copy while it is open.
#pragma once

#include <atomic>

namespace zorvik {

class CModalGuard {
public:
    explicit CModalGuard(std::atomic<int>& counter)
        : m_counter(counter), m_first(counter.fetch_add(1) == 0) {}
    ~CModalGuard() { m_counter.fetch_sub(1); }
    CModalGuard(const CModalGuard&) = delete;
    CModalGuard& operator=(const CModalGuard&) = delete;
    // False when the dialog was already open.
    bool First() const { return m_first; }

private:
    std::atomic<int>& m_counter;
    bool m_first;
};

}  // namespace zorvik
