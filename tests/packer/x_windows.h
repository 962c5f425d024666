// The windows of the X display the tests run on (DISPLAY), read with xwininfo and xprop: for
// tests of programs that run as processes of their own. Several tests share one display, so a
// window is looked for by its title and the process that made it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The size of a window of process `pid` (its _NET_WM_PID) with exactly this title, or none.
std::optional<WindowSize> FindWindow(const std::string& title, pid_t pid);
// Polls until such a window is there; none when the time ran out first.
std::optional<WindowSize> WaitForWindow(const std::string& title, pid_t pid,
                                        std::chrono::seconds timeout);
