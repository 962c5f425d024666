// A real local web server for download tests: python3 -m http.server on a free port of the
// loopback address, serving one folder. Stopped when the object goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zorvik {

class CChildProcess;

class CLocalHttpServer {
public:
    explicit CLocalHttpServer(const std::filesystem::path& folder);
    ~CLocalHttpServer();
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    // "http://127.0.0.1:PORT/" + path
    std::string Url(const std::string& path) const;
    // False when the server did not come up.
    bool Ready() const { return m_ready; }

private:
    std::unique_ptr<CChildProcess> m_process;
    int m_port = 0;
    bool m_ready = false;
};

}  // namespace zorvik
