// The serving side of a velmorad connection, used by the daemon and by scripted driver peers in
// tests: a listening socket that refuses other users, and one accepted connection that reads
// requests and sends replies in the format of velmora_wire.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/client/unique_fd.h"
#include "driver/client/velmora_transport.h"

namespace zorvik::velmora {

struct PeerRequest {
    uint32_t code = 0;
    std::vector<uint8_t> input;
    uint32_t outputCapacity = 0;
};

class PeerConnection {
public:
    PeerConnection(UniqueFd fd, PeerCredentials credentials);

    int Fd() const { return m_fd.Get(); }
    pid_t Pid() const { return m_credentials.pid; }

    enum class ReadStatus {
        kRequest,    // `request` holds a well-formed request; answer it with Reply
        kMalformed,  // the message broke the format; answer with an error Reply or Close
        kClosed,     // the peer has gone or the connection failed
    };
    // Reads the next message (blocks unless the socket has one; the daemon polls first).
    ReadStatus ReadRequest(PeerRequest* request);

    // Answers the last request. At most its outputCapacity bytes of `output` are sent. False
    // when the reply could not be sent (the connection is then of no further use).
    bool Reply(uint32_t error, std::span<const uint8_t> output = {});
    // The same with the output made of two parts (a header and a frame) sent as one.
    bool Reply(uint32_t error, std::span<const uint8_t> first, std::span<const uint8_t> second);

    // The output capacity of the request being answered.
    uint32_t PendingCapacity() const { return m_pendingCapacity; }

private:
    bool TakeWindow(uint32_t flags, uint32_t windowSize, UniqueFd received);

    UniqueFd m_fd;
    PeerCredentials m_credentials;
    SharedWindow m_window;
    uint32_t m_pendingCapacity = 0;
    std::vector<uint8_t> m_message;
};

class PeerListener {
public:
    // Listens on `path` (mode 0600). A stale socket file that nobody answers on is replaced; a
    // path where a daemon already answers, or that is not a socket, fails. Empty on failure with
    // `*error` set.
    static std::unique_ptr<PeerListener> Listen(const std::string& path, std::string* error);
    ~PeerListener();

    int Fd() const { return m_fd.Get(); }
    const std::string& Path() const { return m_path; }

    // Accepts one connection, waiting up to `timeout` (none: no limit) for it. A peer of another
    // user (not root) is closed at once and gives nullptr, as do a failed accept and a time-out.
    std::unique_ptr<PeerConnection> Accept(
        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // True when the last Accept failed because this process has no descriptor left (the
    // connection then still waits; the caller should pause before trying again).
    bool IsOutOfDescriptors() const { return m_outOfDescriptors; }

private:
    PeerListener(UniqueFd fd, std::string path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    UniqueFd m_fd;
    std::string m_path;
    bool m_outOfDescriptors = false;
};

}  // namespace zorvik::velmora
