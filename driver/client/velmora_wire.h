// The messages on a velmorad connection (a SOCK_SEQPACKET Unix socket, one connection per handle).
//
// One control call is exactly one request message and one reply message:
//   request = RequestHead, followed by the input bytes when they travel inline
//   reply   = ReplyHead,   followed by the output bytes when they travel inline
// All words are 32-bit little-endian. Inputs and outputs of more than kInlineLimit bytes travel
// through the connection's shared window instead, because a frame does not fit one socket
// message:
//   - The window is a memfd that the client creates with sealing allowed and seals with
//     F_SEAL_SHRINK (it can grow but never shrink, so a mapping of it never faults). The client
//     sends its descriptor once, with SCM_RIGHTS, on the first request that needs the window
//     (flag kCarriesWindow); it grows the same file with ftruncate when a call needs more, and
//     every request states the window size it has mapped (windowSize).
//   - A client keeps windowSize >= max(inputLength, outputCapacity) whenever either is above
//     kInlineLimit.
//   - Window input (flag kInputInWindow) starts at offset 0. The server takes the input out of the
//     window when it reads the request; its output, when it does not travel inline (reply flag
//     kOutputInWindow), is written at offset 0 before the reply is sent.
// The reply's error is a Windows error number (velmora_device.h); bytesReturned never exceeds the
// request's outputCapacity. Both ends check the peer's credentials (SO_PEERCRED): only the same
// user, or root, is served.
//
// Applications (video apps such as velmora-view) use the same messages on their own connections
// with one code of their own, IOCTL_APP_RECEIVE_FRAME (see below).
#pragma once

#include <bit>
#include <cstdint>

namespace zorvik::velmora {

static_assert(std::endian::native == std::endian::little, "the wire words are little-endian");

namespace wire {

inline constexpr uint32_t kRequestMagic = 0x524D4C56;  // "VLMR"
inline constexpr uint32_t kReplyMagic = 0x504D4C56;    // "VLMP"

// Largest input or output that travels inside the message itself.
inline constexpr uint32_t kInlineLimit = 4096;
// Largest input or output of one call (a 1280 x 960 frame with its header is 3686436 bytes).
inline constexpr uint32_t kMaxTransfer = 16u << 20;

// RequestHead::flags
inline constexpr uint32_t kInputInWindow = 1u << 0;
inline constexpr uint32_t kCarriesWindow = 1u << 1;  // SCM_RIGHTS carries the window's memfd
// ReplyHead::flags
inline constexpr uint32_t kOutputInWindow = 1u << 0;

struct RequestHead {
    uint32_t magic;           // kRequestMagic
    uint32_t code;            // control code
    uint32_t inputLength;     // bytes of input
    uint32_t outputCapacity;  // bytes the caller can receive
    uint32_t flags;           // kInputInWindow, kCarriesWindow
    uint32_t windowSize;      // bytes of the client's shared window (0 = none)
};
static_assert(sizeof(RequestHead) == 24);

struct ReplyHead {
    uint32_t magic;          // kReplyMagic
    uint32_t error;          // Windows error number, 0 = success
    uint32_t bytesReturned;  // bytes of output (<= the request's outputCapacity)
    uint32_t flags;          // kOutputInWindow
};
static_assert(sizeof(ReplyHead) == 16);

inline constexpr uint32_t kMaxRequestMessage = sizeof(RequestHead) + kInlineLimit;
inline constexpr uint32_t kMaxReplyMessage = sizeof(ReplyHead) + kInlineLimit;

}  // namespace wire

// The application side (not a driver control code: function 0xA00 of the same device type).
// Input: a 36-byte DeviceHeader with headerSize 36 (the other words 0). The first such request
// makes the connection a video application that the daemon offers to the programs. The call
// blocks until the next frame is delivered to this application, or fails with kErrorSemTimeout
// after the daemon's wait limit (ask again). Output: a DeviceHeader followed by the frame:
//   clientProcessId  the application's process id as the daemon sees it
//   clientKey        the daemon's key for this application (the one the offers carry)
//   frameStatus      kFrameFromProgram when a program returned this picture, else 0 (the camera
//                    frame unchanged)
//   frameCount       number of frames delivered to this application so far, this one included
//   payloadLength    length of the frame
// When the frame does not fit the output capacity, only the 36-byte header comes back (bytes
// returned 36) and the frame is kept for the next request, which should bring a larger buffer.
inline constexpr uint32_t IOCTL_APP_RECEIVE_FRAME = 0x9C41E800;
inline constexpr uint32_t kFrameFromProgram = 1;

}  // namespace zorvik::velmora
