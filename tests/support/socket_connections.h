// What the kernel shows of a listening Unix socket: the connections its owner has accepted.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zorvik {

// Connections accepted on `socket` (the server's side of each names the socket's path, in state
// "connected" in /proc/net/unix).
inline int AcceptedConnections(const std::filesystem::path& socket) {
    std::ifstream table("/proc/net/unix");
    int count = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::string num, refs, protocol, flags, type, state, inode, path;
        words >> num >> refs >> protocol >> flags >> type >> state >> inode >> path;
        count += path == socket.string() && state == "03";
    }
    return count;
}

}  // namespace zorvik
