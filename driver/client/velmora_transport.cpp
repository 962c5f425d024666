/*
 * Moves single messages, with an optional descriptor, over a Unix socket and manages the memory
 * both ends of a connection share. Sending and receiving turn errno values into a PacketStatus, so
 * callers tell a peer that has gone from other errors. The window has two paths. Reserve creates,
 * seals and grows the memfd on the creating end, while Adopt followed by MapAtLeast takes a
 * received descriptor and maps it on the other. Both paths end in Map, which replaces the mapping,
 * so a pointer from Data() must be fetched again after a call that may have remapped.
 */
#include "driver/client/velmora_transport.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorvik::velmora {

namespace {

constexpr size_t kWindowGranule = 1u << 20;

// Integer division rounds up to whole mebibytes: 3686436 bytes become 4 granules (4194304), and an
// exact 1048576 stays as it is. Growing in such steps spares a remap for each slightly larger
// call.
size_t RoundUpToGranule(size_t size) {
    return (size + kWindowGranule - 1) / kWindowGranule * kWindowGranule;
}

}  // namespace

PacketStatus SendPacket(int socketFd, std::span<const uint8_t> head, std::span<const uint8_t> body,
                        int passFd, bool nonBlocking) {
    iovec parts[2];
    int partCount = 0;
    for (std::span<const uint8_t> part : {head, body}) {
        if (!part.empty()) {
            // sendmsg only reads the parts.
            parts[partCount++] = iovec{const_cast<uint8_t*>(part.data()), part.size()};
        }
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = partCount;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (passFd >= 0) {
        std::memset(control, 0, sizeof(control));
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &passFd, sizeof(int));
    }
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, which is mapped below, instead of a
    // SIGPIPE that would end the process.
    const int flags = MSG_NOSIGNAL | (nonBlocking ? MSG_DONTWAIT : 0);
    for (;;) {
        const ssize_t sent = ::sendmsg(socketFd, &message, flags);
        if (sent >= 0) {
            // A SOCK_SEQPACKET message goes out whole or not at all, so the byte count needs no
            // check for a partial send.
            return PacketStatus::kOk;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? PacketStatus::kClosed
                                                     : PacketStatus::kFailed;
    }
}

PacketStatus ReceivePacket(int socketFd, std::span<uint8_t> buffer, size_t* length,
                           UniqueFd* receivedFd) {
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for four descriptors, more than the one that is kept. If more arrive than fit, the
    // kernel sets MSG_CTRUNC and the message is reported as truncated.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t received;
    do {
        // Received descriptors get close-on-exec atomically, so a concurrent fork and exec
        // elsewhere in the process cannot inherit them.
        received = ::recvmsg(socketFd, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return errno == ECONNRESET ? PacketStatus::kClosed : PacketStatus::kFailed;
    }
    // Every descriptor that came along is owned here: the first one may be handed on.
    bool handedOn = false;
    // This runs before the length and truncation checks, so descriptors of a rejected message do
    // not leak. `receivedFd` can therefore be set even when the result is not kOk.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // The header's own size is taken off first: where CMSG_LEN(0) is 16, a cmsg_len of 24
        // gives (24 - 16) / 4 = 2 descriptors.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            if (!handedOn && receivedFd != nullptr) {
                receivedFd->Reset(fd);
                handedOn = true;
            } else {
                ::close(fd);
            }
        }
    }
    // A zero-byte read is how the socket reports the end of the connection; an empty message would
    // look the same.
    if (received == 0) {
        return PacketStatus::kClosed;
    }
    // The socket drops the rest of a message that was too long, so it cannot be read on; `*length`
    // stays unset.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        return PacketStatus::kTruncated;
    }
    *length = static_cast<size_t>(received);
    return PacketStatus::kOk;
}

bool ReadPeerCredentials(int socketFd, PeerCredentials* credentials) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof(peer)) {
        return false;
    }
    credentials->pid = peer.pid;
    credentials->uid = peer.uid;
    return true;
}

bool IsTrustedPeer(const PeerCredentials& credentials) {
    return credentials.uid == ::geteuid() || credentials.uid == 0;
}

SharedWindow::~SharedWindow() {
    Unmap();
}

void SharedWindow::Unmap() {
    if (m_data != nullptr) {
        ::munmap(m_data, m_mapped);
    }
    m_data = nullptr;
    m_mapped = 0;
}

bool SharedWindow::Map(size_t size) {
    // The new mapping is made before the old one is dropped, so a failed mmap leaves the previous
    // window usable.
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.Get(), 0);
    if (data == MAP_FAILED) {
        return false;
    }
    Unmap();
    m_data = static_cast<uint8_t*>(data);
    m_mapped = size;
    return true;
}

bool SharedWindow::Reserve(size_t size) {
    if (m_fd.IsValid() && m_mapped >= size) {
        return true;
    }
    const size_t newSize = RoundUpToGranule(size);
    if (!m_fd.IsValid()) {
        UniqueFd fd(::memfd_create("velmora-window", MFD_CLOEXEC | MFD_ALLOW_SEALING));
        // F_SEAL_SEAL stops the other end from adding seals later; one against growing would make
        // the ftruncate below fail.
        if (!fd.IsValid() || ::fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
            return false;
        }
        m_fd = std::move(fd);
    }
    // Growing the same file keeps the descriptor the peer already holds valid, so it need not be
    // sent again.
    if (::ftruncate(m_fd.Get(), static_cast<off_t>(newSize)) != 0) {
        return false;
    }
    return Map(newSize);
}

bool SharedWindow::Adopt(UniqueFd fd) {
    // F_GET_SEALS fails on descriptors that do not support sealing, such as pipes, so these are
    // refused here too.
    const int seals = ::fcntl(fd.Get(), F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0) {
        return false;
    }
    Unmap();
    m_fd = std::move(fd);
    return true;
}

bool SharedWindow::MapAtLeast(size_t size) {
    if (!m_fd.IsValid()) {
        return false;
    }
    if (m_mapped >= size) {
        return true;
    }
    struct stat info {};
    // Touching a mapped page beyond the end of the file raises SIGBUS, so the size is checked
    // first. The seal required by Adopt keeps the answer true afterwards.
    if (::fstat(m_fd.Get(), &info) != 0 || info.st_size < 0 ||
        static_cast<size_t>(info.st_size) < size) {
        return false;
    }
    return Map(size);
}

bool FillUnixAddress(const std::string& path, void* sockaddrUn, unsigned* addressLength) {
    auto* address = static_cast<sockaddr_un*>(sockaddrUn);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // Equality is refused as well, to leave room for the closing zero byte: with a 108-byte
    // sun_path the longest path has 107 characters.
    if (path.empty() || path.size() >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, path.data(), path.size());
    *addressLength = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

}  // namespace zorvik::velmora
