// Waiting for what another process does without telling anyone: its files, its connections, what
// /proc shows of it. The condition is looked at again every few milliseconds until it holds or
// the time runs out.
#pragma once

#include <chrono>
#include <thread>

namespace zorvik {

// Whether `condition` came to hold within `timeout`.
template <class Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace zorvik
