// The hide-request counter of the main window. Every close request that should only hide the
// window (the close button, the window manager's close, the camera going idle) is announced with
// Request() before the close arrives; the close itself calls Close(). A close that no request
// preceded brings the counter to 0: the program ends. Requests come from the camera-event
// handler on a reader thread too, hence the atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace zorvik {

class CHideRequests {
public:
    void Request() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // True when the window is to hide, false when the program is to end.
    bool Close() { return m_count.fetch_sub(1, std::memory_order_relaxed) - 1 != 0; }
    int32_t Count() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_count{1};
};

}  // namespace zorvik
