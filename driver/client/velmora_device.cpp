/*
 * Client end of the device connection: Open connects a packet socket and checks who answers, then
 * Control and ControlInWindow check their lengths, take the call lock and meet in Call, which
 * sends one request packet and reads one reply packet. Payloads up to kInlineLimit ride in the
 * packet; larger ones pass through a shared memory window. The window's descriptor goes to the
 * daemon once per connection, and later requests only state its current size.
 */
#include "driver/client/velmora_device.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "driver/client/velmora_transport.h"
#include "driver/client/velmora_wire.h"

namespace zorvik::velmora {

// One handle's transport: the shared window and the lock that keeps each control call one
// request and its reply even when several threads use the handle.
struct VelmoraDevice::Transport {
    std::mutex callLock;
    SharedWindow window;
    bool windowSent = false;
    uint8_t replyBuffer[wire::kMaxReplyMessage];
};

std::string DevicePath() {
    // A variable set to an empty string counts as unset, so the next source is tried.
    if (const char* socket = std::getenv("VELMORAD_SOCKET"); socket != nullptr && *socket) {
        return socket;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        return std::string(runtime) + "/velmorad";
    }
    return "/run/user/" + std::to_string(::getuid()) + "/velmorad";
}

// Defaulted here rather than in the header because the unique_ptr needs the complete Transport
// type to destroy it.
VelmoraDevice::VelmoraDevice() = default;
VelmoraDevice::~VelmoraDevice() = default;
VelmoraDevice::VelmoraDevice(VelmoraDevice&& other) noexcept = default;
VelmoraDevice& VelmoraDevice::operator=(VelmoraDevice&& other) noexcept = default;

bool VelmoraDevice::Open(const std::string& path) {
    // The members are filled in only after every check has passed, so a failed Open leaves the
    // handle closed, even if it was open before.
    Close();
    sockaddr_un address;
    unsigned addressLength = 0;
    if (!FillUnixAddress(path, &address, &addressLength)) {
        return false;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.IsValid() ||
        ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), addressLength) != 0) {
        return false;
    }
    PeerCredentials daemon;
    if (!ReadPeerCredentials(fd.Get(), &daemon) || !IsTrustedPeer(daemon)) {
        return false;
    }
    m_transport = std::make_unique<Transport>();
    m_fd = std::move(fd);
    return true;
}

void VelmoraDevice::Close() {
    m_fd.Reset();
    // This also drops windowSent, so the next connection hands over its own new window.
    m_transport.reset();
}

uint32_t VelmoraDevice::Control(uint32_t code, std::span<const uint8_t> input,
                                std::span<uint8_t> output, uint32_t* bytesReturned) {
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    if (!m_fd.IsValid() || !m_transport) {
        return kErrorInvalidHandle;
    }
    if (input.size() > wire::kMaxTransfer || output.size() > wire::kMaxTransfer) {
        return kErrorInvalidParameter;
    }
    std::lock_guard lock(m_transport->callLock);
    return Call(*m_transport, code, input, output, bytesReturned);
}

uint8_t* VelmoraDevice::Window(uint32_t size) {
    if (!m_fd.IsValid() || !m_transport || size > wire::kMaxTransfer) {
        return nullptr;
    }
    std::lock_guard lock(m_transport->callLock);
    // A size of 0 still reserves one byte, so an open handle gets a mapped window to point at.
    return m_transport->window.Reserve(std::max<uint32_t>(size, 1)) ? m_transport->window.Data()
                                                                    : nullptr;
}

uint32_t VelmoraDevice::ControlInWindow(uint32_t code, uint32_t inputLength,
                                        uint32_t outputCapacity, uint32_t* bytesReturned) {
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    if (!m_fd.IsValid() || !m_transport) {
        return kErrorInvalidHandle;
    }
    Transport& transport = *m_transport;
    std::lock_guard lock(transport.callLock);
    // Nothing grows here: Window must have been called first, and both lengths must fit what it
    // mapped. Call's Reserve then leaves the window in place, and the two spans made below stay
    // valid.
    if (!transport.window.IsValid() ||
        std::max(inputLength, outputCapacity) > transport.window.MappedSize()) {
        return kErrorInvalidParameter;
    }
    uint8_t* window = transport.window.Data();
    return Call(transport, code, std::span(window, inputLength), std::span(window, outputCapacity),
                bytesReturned);
}

uint32_t VelmoraDevice::Call(Transport& transport, uint32_t code, std::span<const uint8_t> input,
                             std::span<uint8_t> output, uint32_t* bytesReturned) {
    // Both lengths have been checked against the largest transfer.
    const auto inputLength = static_cast<uint32_t>(input.size());
    const auto outputCapacity = static_cast<uint32_t>(output.size());
    wire::RequestHead head{wire::kRequestMagic, code, inputLength, outputCapacity, 0, 0};
    // Exactly kInlineLimit bytes still travel in the packet; one byte more moves them to the
    // window. Input and output are judged separately, so a short input with a large output
    // capacity is sent inline and yet needs the window for its reply.
    const bool inputInWindow = inputLength > wire::kInlineLimit;
    const bool needsWindow = inputInWindow || outputCapacity > wire::kInlineLimit;
    int passFd = -1;
    if (needsWindow) {
        // A window already large enough stays where it is (input that lies in it stays valid).
        if (!transport.window.Reserve(std::max(inputLength, outputCapacity))) {
            return kErrorNotEnoughMemory;
        }
        if (!transport.windowSent) {
            head.flags |= wire::kCarriesWindow;
            passFd = transport.window.Fd();
        }
    }
    // A window the daemon has not been given yet (Window makes it before any call needs it) is
    // not announced.
    if (transport.window.IsValid() && (transport.windowSent || passFd >= 0)) {
        head.windowSize = static_cast<uint32_t>(transport.window.MappedSize());
    }
    if (inputInWindow) {
        head.flags |= wire::kInputInWindow;
        // Input from ControlInWindow is already in place, and memcpy must not be given the same
        // memory twice.
        if (input.data() != transport.window.Data()) {
            std::memcpy(transport.window.Data(), input.data(), inputLength);
        }
    }
    if (SendPacket(m_fd.Get(), BytesOf(head), inputInWindow ? std::span<const uint8_t>{} : input,
                   passFd, false) != PacketStatus::kOk) {
        return kErrorOperationAborted;
    }
    // Noted only after a successful send; after a failed one the next call offers the descriptor
    // again.
    if (passFd >= 0) {
        transport.windowSent = true;
    }

    size_t length = 0;
    if (ReceivePacket(m_fd.Get(), transport.replyBuffer, &length, nullptr) != PacketStatus::kOk ||
        length < sizeof(wire::ReplyHead)) {
        return kErrorOperationAborted;
    }
    wire::ReplyHead reply;
    std::memcpy(&reply, transport.replyBuffer, sizeof(reply));
    const size_t inlineBytes = length - sizeof(reply);
    const bool outputInWindow = (reply.flags & wire::kOutputInWindow) != 0;
    // The reply must fit the caller's buffer and agree with itself. A window reply has no bytes
    // after its head and stays within the mapping; an inline reply carries exactly the announced
    // count, so 10 bytes after the head with bytesReturned 12 are refused.
    if (reply.magic != wire::kReplyMagic || reply.bytesReturned > outputCapacity ||
        (outputInWindow ? (inlineBytes != 0 || reply.bytesReturned > transport.window.MappedSize())
                        : inlineBytes != reply.bytesReturned)) {
        return kErrorOperationAborted;
    }
    if (reply.bytesReturned > 0) {
        const uint8_t* source =
            outputInWindow ? transport.window.Data() : transport.replyBuffer + sizeof(reply);
        // For ControlInWindow the output is the window's start, so a window reply is already
        // there, while an inline reply is still copied into it.
        if (source != output.data()) {
            std::memcpy(output.data(), source, reply.bytesReturned);
        }
    }
    // Count and bytes are delivered even when the driver reports an error. The early returns above
    // leave the 0 that the public methods stored at the start.
    if (bytesReturned != nullptr) {
        *bytesReturned = reply.bytesReturned;
    }
    return reply.error;
}

}  // namespace zorvik::velmora
