/*
 * Serves a folder over HTTP to the tests by running Python's http.server as a child process on the
 * loopback address. The constructor picks a port, starts the child and keeps trying to connect
 * until it is accepted, the child ends or 30 seconds pass. Callers check Ready() before using
 * Url().
 */
#include "tests/packs/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/app/child_process.h"

namespace zorvik {

namespace {

// A port of the loopback address that nobody listens on right now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    // The port is still zero in the bind, which lets the system choose a free one; getsockname
    // then tells which. If either call fails the result is 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

CLocalHttpServer::CLocalHttpServer(const std::filesystem::path& folder) : m_port(FreePort()) {
    m_process = std::make_unique<CChildProcess>(
        "/usr/bin/python3", TestEnvironment({}),
        std::vector<std::string>{"-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                 folder.string(), std::to_string(m_port)});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Watching the child too ends the wait early when Python exits, for instance because it could
    // not bind.
    while (std::chrono::steady_clock::now() < deadline && m_process->Running()) {
        if (Accepts(m_port)) {
            m_ready = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

CLocalHttpServer::~CLocalHttpServer() = default;

std::string CLocalHttpServer::Url(const std::string& path) const {
    // The path is given without a leading slash, as one is added here.
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

}  // namespace zorvik
