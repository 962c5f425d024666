// The windows of the X display the tests run on (DISPLAY), read with xwininfo and xprop: for
// tests of programs that run as processes of their own. Several tests share one display, so a
// window is looked for by its title and the process that made it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zorvik {

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The size of a window of process `pid` (its _NET_WM_PID) with exactly this title, or none.
std::optional<WindowSize> FindWindow(const std::string& title, pid_t pid);
// Polls until such a window is there and its size passes `wanted`; none when the time ran out
// first. A window is listed from its creation on, at Qt's default size until it is laid out, so a
// test waits for the size it expects rather than taking the first one seen.
std::optional<WindowSize> WaitForWindow(const std::string& title, pid_t pid,
                                        std::chrono::seconds timeout,
                                        const std::function<bool(const WindowSize&)>& wanted);

}  // namespace zorvik
