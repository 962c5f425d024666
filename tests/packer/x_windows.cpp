/*
 * Finds a program's window by running the X command-line tools and parsing what they print.
 * FindWindow takes one listing of the window tree, narrows it by title and owning process, and
 * reads the size from the matching line. WaitForWindow repeats that until a size passes the
 * caller's test or the time runs out. Nothing is kept between calls.
 */
#include "tests/packer/x_windows.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>

namespace zorvik {

namespace {

std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string text;
    if (!pipe)
        return text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe.get()))
        text.append(chunk, n);
    return text;
}

// The process of a window: "_NET_WM_PID(CARDINAL) = 1234".
pid_t WindowProcess(const std::string& windowId) {
    const std::string text = Output("xprop -id " + windowId + " _NET_WM_PID 2>/dev/null");
    const size_t equals = text.find(" = ");
    // A window without the property gives 0, which is no child's process id, so FindWindow passes
    // over it.
    return equals == std::string::npos ? 0 : static_cast<pid_t>(std::stol(text.substr(equals + 3)));
}

}  // namespace

std::optional<WindowSize> FindWindow(const std::string& title, pid_t pid) {
    // xwininfo lists every window on a line of its own:
    //     0x1a00007 "Title": ("swf2zorvik" "swf2zorvik")  644x384+0+0  +318+210
    std::istringstream lines(Output("xwininfo -root -tree 2>/dev/null"));
    const std::string wanted = "\"" + title + "\":";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(wanted);
        if (at == std::string::npos)
            continue;
        std::istringstream head(line.substr(0, at));
        std::string windowId;
        head >> windowId;
        if (WindowProcess(windowId) != pid)
            continue;
        // Starting after the ')' that follows the title skips the class names. From "644x384+0+0"
        // this reads 644, 'x' and 384, and stops at the '+'.
        std::istringstream rest(line.substr(line.find(')', at) + 1));
        WindowSize size;
        char times = 0;
        if (rest >> size.width >> times >> size.height && times == 'x')
            return size;
    }
    return std::nullopt;
}

std::optional<WindowSize> WaitForWindow(const std::string& title, pid_t pid,
                                        std::chrono::seconds timeout,
                                        const std::function<bool(const WindowSize&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<WindowSize> size = FindWindow(title, pid); size && wanted(*size))
            return size;
        // Checked after the look, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace zorvik
