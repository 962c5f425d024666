/*
 * Daemon end of the device connection: PeerListener owns the socket file and turns each accepted
 * peer into a PeerConnection, on which ReadRequest and Reply alternate. ReadRequest checks a
 * packet, takes over the client's shared window when one comes with it, and remembers how many
 * output bytes the client accepts. Reply cuts its data to that capacity and uses it up, so each
 * request gets at most one answer with data.
 */
#include "driver/client/velmora_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "driver/client/byte_view.h"
#include "driver/client/velmora_wire.h"

namespace zorvik::velmora {

// The message buffer is allocated once at the largest request size; a longer packet arrives as
// kTruncated and counts as malformed.
PeerConnection::PeerConnection(UniqueFd fd, PeerCredentials credentials)
    : m_fd(std::move(fd)), m_credentials(credentials), m_message(wire::kMaxRequestMessage) {}

// A new descriptor replaces the window first, then the mapping is brought up to the announced
// size. A size without a new descriptor extends the mapping of the window already held, and size 0
// leaves it alone.
bool PeerConnection::TakeWindow(uint32_t flags, uint32_t windowSize, UniqueFd received) {
    if ((flags & wire::kCarriesWindow) != 0) {
        if (!received.IsValid() || !m_window.Adopt(std::move(received))) {
            return false;
        }
    }
    return windowSize == 0 || m_window.MapAtLeast(windowSize);
}

PeerConnection::ReadStatus PeerConnection::ReadRequest(PeerRequest* request) {
    // Cleared before anything can fail, so a Reply after a closed or malformed read carries no
    // data.
    m_pendingCapacity = 0;
    size_t length = 0;
    UniqueFd received;
    switch (ReceivePacket(m_fd.Get(), m_message, &length, &received)) {
        case PacketStatus::kOk:
            break;
        case PacketStatus::kTruncated:
            return ReadStatus::kMalformed;
        default:
            return ReadStatus::kClosed;
    }
    wire::RequestHead head;
    if (length < sizeof(head)) {
        return ReadStatus::kMalformed;
    }
    std::memcpy(&head, m_message.data(), sizeof(head));
    const size_t inlineBytes = length - sizeof(head);
    const bool inputInWindow = (head.flags & wire::kInputInWindow) != 0;
    const bool needsWindow = inputInWindow || head.outputCapacity > wire::kInlineLimit;
    // The order matters: the sizes are bounded before TakeWindow maps anything, and the window is
    // measured only after TakeWindow has updated it. The length check above keeps inlineBytes from
    // wrapping below zero.
    if (head.magic != wire::kRequestMagic || head.inputLength > wire::kMaxTransfer ||
        head.outputCapacity > wire::kMaxTransfer || head.windowSize > wire::kMaxTransfer ||
        (inputInWindow ? inlineBytes != 0 : inlineBytes != head.inputLength) ||
        !TakeWindow(head.flags, head.windowSize, std::move(received)) ||
        (needsWindow && m_window.MappedSize() < std::max(head.inputLength, head.outputCapacity))) {
        return ReadStatus::kMalformed;
    }
    // Output larger than the inline limit goes to the window, so the capacity is only honoured
    // as far as the window reaches.
    m_pendingCapacity = head.outputCapacity;
    request->code = head.code;
    request->outputCapacity = head.outputCapacity;
    const uint8_t* input = inputInWindow ? m_window.Data() : m_message.data() + sizeof(head);
    // A copy, so later writes to the shared window, this side's own reply among them, do not
    // change the request.
    request->input.assign(input, input + head.inputLength);
    return ReadStatus::kRequest;
}

bool PeerConnection::Reply(uint32_t error, std::span<const uint8_t> output) {
    return Reply(error, output, {});
}

bool PeerConnection::Reply(uint32_t error, std::span<const uint8_t> first,
                           std::span<const uint8_t> second) {
    // The first part has priority and the second gets what is left: with capacity 100, parts of 36
    // and 80 bytes are sent as 36 and 64.
    first = first.first(std::min<size_t>(first.size(), m_pendingCapacity));
    second = second.first(std::min<size_t>(second.size(), m_pendingCapacity - first.size()));
    const auto length = static_cast<uint32_t>(first.size() + second.size());
    wire::ReplyHead head{wire::kReplyMagic, error, length, 0};
    m_pendingCapacity = 0;
    uint8_t inlineBody[wire::kInlineLimit];
    const bool inWindow = length > wire::kInlineLimit;
    if (inWindow) {
        if (m_window.MappedSize() < length) {
            return false;
        }
        head.flags |= wire::kOutputInWindow;
    }
    uint8_t* body = inWindow ? m_window.Data() : inlineBody;
    std::ranges::copy(first, body);
    std::ranges::copy(second, body + first.size());
    return SendPacket(m_fd.Get(), BytesOf(head),
                      inWindow ? std::span<const uint8_t>{} : std::span(inlineBody, length), -1,
                      true) == PacketStatus::kOk;
}

namespace {

// True when a daemon answers on `path`.
bool SomeoneListens(const std::string& path) {
    sockaddr_un address;
    unsigned addressLength = 0;
    if (!FillUnixAddress(path, &address, &addressLength)) {
        return false;
    }
    UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    return probe.IsValid() &&
           ::connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), addressLength) == 0;
}

}  // namespace

std::unique_ptr<PeerListener> PeerListener::Listen(const std::string& path, std::string* error) {
    sockaddr_un address;
    unsigned addressLength = 0;
    if (!FillUnixAddress(path, &address, &addressLength)) {
        *error = "socket path is empty or too long: " + path;
        return nullptr;
    }
    struct stat existing {};
    // lstat looks at the path itself, so a symbolic link is refused here even when it leads to a
    // socket.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            *error = path + " exists and is not a socket";
            return nullptr;
        }
        // bind fails on an existing path, so a leftover socket file has to be removed, but only
        // once a trial connect shows that nobody accepts on it.
        if (SomeoneListens(path)) {
            *error = "another velmorad already listens on " + path;
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    // Non-blocking, so that accept4 returns at once if the waiting client has gone between poll
    // and accept.
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsValid()) {
        *error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    // The socket file is created without access for anyone else.
    const mode_t oldMask = ::umask(0077);
    // The mask belongs to the whole process, so it is narrowed only around this call; bind is what
    // creates the file.
    const int bound = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), addressLength);
    ::umask(oldMask);
    if (bound != 0 || ::listen(fd.Get(), 64) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<PeerListener>(new PeerListener(std::move(fd), path));
}

PeerListener::~PeerListener() {
    if (m_fd.IsValid()) {
        ::unlink(m_path.c_str());
    }
}

std::unique_ptr<PeerConnection> PeerListener::Accept(
    std::optional<std::chrono::milliseconds> timeout) {
    // No timeout becomes -1, which waits without limit. A negative one, such as -5 ms, becomes 0
    // and only polls, and a value beyond the range of int is cut to its maximum.
    const int pollTimeout = timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                          timeout->count(), 0, std::numeric_limits<int>::max()))
                                    : -1;
    pollfd waiting{m_fd.Get(), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, pollTimeout);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return nullptr;
    }
    UniqueFd fd(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    // In these two cases the connection stays queued and the next poll reports it at once, so the
    // flag sets this null result apart from a timeout.
    m_outOfDescriptors = !fd.IsValid() && (errno == EMFILE || errno == ENFILE);
    if (!fd.IsValid()) {
        return nullptr;
    }
    PeerCredentials peer;
    // A refused peer also gives null; its socket closes when `fd` goes out of scope.
    if (!ReadPeerCredentials(fd.Get(), &peer) || !IsTrustedPeer(peer)) {
        return nullptr;
    }
    return std::make_unique<PeerConnection>(std::move(fd), peer);
}

}  // namespace zorvik::velmora
