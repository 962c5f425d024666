// The program's handle on the video driver stand-in: the counterpart of opening the driver's device
// and of DeviceIoControl on it. Each VelmoraDevice is one connection to velmorad (one handle); one
// Control call is one synchronous request and one reply.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "driver/client/byte_view.h"
#include "driver/client/unique_fd.h"

namespace zorvik::velmora {

// Error numbers keep the Windows values the driver contract uses.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorInvalidFunction = 1;  // a control code the driver does not know
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;  // the handle's frame window cannot grow
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorSemTimeout = 121;
inline constexpr uint32_t kErrorOperationAborted = 995;

// Control codes (device type 0x9C41, buffered, read and write access).
inline constexpr uint32_t IOCTL_EXCHANGE_FRAME = 0x9C41E400;
inline constexpr uint32_t IOCTL_WAIT_FOR_CLIENT = 0x9C41E404;
inline constexpr uint32_t IOCTL_ATTACH = 0x9C41E408;
inline constexpr uint32_t IOCTL_DETACH = 0x9C41E40C;
inline constexpr uint32_t IOCTL_PROCESSING_ON = 0x9C41E410;
inline constexpr uint32_t IOCTL_PROCESSING_OFF = 0x9C41E414;

// The 36-byte header at the start of every request and reply buffer (nine little-endian words).
struct DeviceHeader {
    uint32_t headerSize;
    uint32_t sessionId;
    uint32_t clientProcessId;
    uint32_t clientSessionId;
    uint32_t clientKey;
    uint32_t frameStatus;
    uint32_t frameCount;
    uint32_t offerTag;
    uint32_t payloadLength;
};
static_assert(sizeof(DeviceHeader) == 36);

// The device path: $XDG_RUNTIME_DIR/velmorad (or the path in $VELMORAD_SOCKET when set).
std::string DevicePath();

class VelmoraDevice {
public:
    VelmoraDevice();
    ~VelmoraDevice();
    VelmoraDevice(const VelmoraDevice&) = delete;
    VelmoraDevice& operator=(const VelmoraDevice&) = delete;
    VelmoraDevice(VelmoraDevice&& other) noexcept;
    VelmoraDevice& operator=(VelmoraDevice&& other) noexcept;

    // Connects to the daemon and checks that it runs as this user (or root). False on failure.
    bool Open(const std::string& path = DevicePath());
    void Close();
    bool IsOpen() const { return m_fd.IsValid(); }

    // One control request: sends the bytes of `input`, receives at most as many bytes as `output`
    // holds into it and stores their count in `bytesReturned`. Returns kErrorSuccess or the
    // driver's error number (a broken connection gives kErrorOperationAborted).
    uint32_t Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                     uint32_t* bytesReturned);

    // Exchanges without copies, the handle's shared window being the caller's buffer.
    // Window makes sure the window holds at least `size` bytes and returns its start (null when
    // the handle is closed or the window cannot grow); growing may move it, so the pointer holds
    // until the next call of Window or of a Control that needs more. ControlInWindow is Control
    // with the window as both buffers: it sends the window's first `inputLength` bytes and leaves
    // the reply's bytes at its start (kErrorInvalidParameter when either length exceeds the
    // window).
    uint8_t* Window(uint32_t size);
    uint32_t ControlInWindow(uint32_t code, uint32_t inputLength, uint32_t outputCapacity,
                             uint32_t* bytesReturned);

private:
    struct Transport;
    // One request and its reply, the call lock held. Input that lies at the window's start is
    // sent from there, and output meant for the window's start is left there.
    uint32_t Call(Transport& transport, uint32_t code, std::span<const uint8_t> input,
                  std::span<uint8_t> output, uint32_t* bytesReturned);

    UniqueFd m_fd;
    // Transport state (for example a shared memory window for frames) is owned by the handle.
    std::unique_ptr<Transport> m_transport;
};

}  // namespace zorvik::velmora
