// The top-level windows of the X display the tests run on (DISPLAY), read with xwininfo: for
// tests of programs that run as processes of their own.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The size of a window with exactly this title on the display (the first one listed), or none.
std::optional<WindowSize> FindWindow(const std::string& title);
// Polls until such a window is there; none when the time ran out first.
std::optional<WindowSize> WaitForWindow(const std::string& title, std::chrono::seconds timeout);
