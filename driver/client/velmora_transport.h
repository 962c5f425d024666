// Pieces of the connection shared by the client handle and the serving side: sending and
// receiving one message (with an optional descriptor), the shared window, peer credentials.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "driver/client/unique_fd.h"

namespace zorvik::velmora {

enum class PacketStatus {
    kOk,
    kClosed,     // the peer has closed the connection
    kTruncated,  // the message was longer than the buffer (a malformed message)
    kFailed,     // any other socket error
};

// Sends one message made of `head` and `body` (either may be empty); `passFd` >= 0 travels with
// it as SCM_RIGHTS. With `nonBlocking` a full socket gives kFailed instead of waiting.
PacketStatus SendPacket(int socketFd, std::span<const uint8_t> head, std::span<const uint8_t> body,
                        int passFd, bool nonBlocking);

// Receives one message into `buffer` (at most its size) and stores its length. A descriptor
// that came with it is stored in `*receivedFd` when that is given, else closed.
PacketStatus ReceivePacket(int socketFd, std::span<uint8_t> buffer, size_t* length,
                           UniqueFd* receivedFd);

// The process credentials of the socket's peer; false when they cannot be read.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};
bool ReadPeerCredentials(int socketFd, PeerCredentials* credentials);

// Whether a peer may be served: the same user as this process, or root.
bool IsTrustedPeer(const PeerCredentials& credentials);

// The shared memory window of one connection. The client creates it; the server adopts the
// descriptor it receives. Both map it read-write.
class SharedWindow {
public:
    SharedWindow() = default;
    ~SharedWindow();
    SharedWindow(const SharedWindow&) = delete;
    SharedWindow& operator=(const SharedWindow&) = delete;

    // Client side: makes sure a sealed window of at least `size` bytes exists and is mapped
    // (creating or growing it). False when memory cannot be had.
    bool Reserve(size_t size);

    // Server side: takes over a received descriptor. False (and nothing kept) when it is not a
    // memfd sealed against shrinking.
    bool Adopt(UniqueFd fd);
    // Server side: maps `size` bytes of the adopted window, checking that the file is that large.
    bool MapAtLeast(size_t size);

    bool IsValid() const { return m_fd.IsValid(); }
    int Fd() const { return m_fd.Get(); }
    uint8_t* Data() const { return m_data; }
    size_t MappedSize() const { return m_mapped; }

private:
    bool Map(size_t size);
    void Unmap();

    UniqueFd m_fd;
    uint8_t* m_data = nullptr;
    size_t m_mapped = 0;
};

// The socket path from `path`, false when it does not fit an AF_UNIX address.
bool FillUnixAddress(const std::string& path, void* sockaddrUn, unsigned* addressLength);

}  // namespace zorvik::velmora
