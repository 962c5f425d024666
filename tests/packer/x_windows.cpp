#include "tests/packer/x_windows.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>

std::optional<WindowSize> FindWindow(const std::string& title) {
    // xwininfo lists every window on a line of its own:
    //     0x1a00007 "Title": ("swf2zorvik" "swf2zorvik")  644x384+0+0  +318+210
    std::unique_ptr<FILE, int (*)(FILE*)> listing(popen("xwininfo -root -tree 2>/dev/null", "r"),
                                                  &pclose);
    if (!listing)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, listing.get()))
        text.append(chunk, n);
    std::istringstream lines(text);
    const std::string wanted = "\"" + title + "\":";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(wanted);
        if (at == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.find(')', at) + 1));
        WindowSize size;
        char times = 0;
        if (rest >> size.width >> times >> size.height && times == 'x')
            return size;
    }
    return std::nullopt;
}

std::optional<WindowSize> WaitForWindow(const std::string& title, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<WindowSize> size = FindWindow(title))
            return size;
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
