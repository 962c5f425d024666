// The client handle and the serving side of the connection, end to end over a real socket: inline
// and shared-window transfers in both directions, the capacity limit, growth of the window, and
// malformed messages that must not end the connection's usefulness for well-formed ones.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_peer.h"
#include "driver/client/velmora_wire.h"

namespace zorvik {

namespace {

using namespace velmora;

std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 11));
    }
    return bytes;
}

class TransportTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-transport-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::string error;
        m_listener = PeerListener::Listen(m_dir + "/velmorad", &error);
        ASSERT_TRUE(m_listener) << error;
    }
    void TearDown() override {
        if (m_server.joinable()) {
            m_server.join();
        }
        m_listener.reset();
        std::filesystem::remove_all(m_dir);
    }

    // Serves one connection: every request is answered by `answer(request)`, which returns the
    // output to send (error 0) until the client closes.
    template <typename Answer>
    void Serve(Answer answer) {
        m_server = std::thread([this, answer] {
            auto connection = m_listener->Accept(std::chrono::seconds(30));
            if (!connection) {
                return;
            }
            PeerRequest request;
            for (;;) {
                const auto status = connection->ReadRequest(&request);
                if (status == PeerConnection::ReadStatus::kClosed) {
                    return;
                }
                if (status == PeerConnection::ReadStatus::kMalformed) {
                    connection->Reply(kErrorInvalidParameter);
                    continue;
                }
                const std::vector<uint8_t> output = answer(request);
                connection->Reply(request.code, output);
            }
        });
    }

    std::string Path() const { return m_dir + "/velmorad"; }

    std::string m_dir;
    std::unique_ptr<PeerListener> m_listener;
    std::thread m_server;
};

// The server echoes the input reversed; the reply's error is the control code.
std::vector<uint8_t> EchoReversed(const PeerRequest& request) {
    std::vector<uint8_t> output(request.input.rbegin(), request.input.rend());
    return output;
}

TEST_F(TransportTest, TransfersInlineAndThroughTheWindowInBothDirections) {
    Serve(EchoReversed);
    VelmoraDevice device;
    ASSERT_TRUE(device.Open(Path()));
    struct Case {
        size_t inputLength;
        uint32_t outputCapacity;
    };
    const Case cases[] = {
        {0, 0},                          // nothing either way
        {36, 36},                        // a control header
        {wire::kInlineLimit, 36},        // the largest inline input, output cut to 36
        {wire::kInlineLimit + 1, 8192},  // the smallest window input
        {921636, 921636},                // a 640 x 480 frame with its header
        {36, 3686436},                   // header in, room for 1280 x 960 (the window grows)
        {3686436, 3686436},              // 1280 x 960 both ways
        {57636, 57636},                  // a smaller frame after the window has grown
    };
    uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputLength << " in, " << c.outputCapacity << " out");
        const std::vector<uint8_t> input = Pattern(c.inputLength, seed++);
        std::vector<uint8_t> output(c.outputCapacity + 16, 0xEE);
        uint32_t returned = 12345;
        const uint32_t error = device.Control(0x9C41E400 + seed, input,
                                              std::span(output).first(c.outputCapacity), &returned);
        EXPECT_EQ(error, 0x9C41E400u + seed);
        const size_t expected = std::min<size_t>(c.inputLength, c.outputCapacity);
        ASSERT_EQ(returned, expected);
        EXPECT_TRUE(std::equal(output.begin(), output.begin() + expected, input.rbegin()));
        EXPECT_EQ(output[c.outputCapacity], 0xEE) << "wrote past the capacity";
    }
}

// The same transfers with the window as the caller's buffer: the request is written into the
// window, the reply is found there. The first calls are small, so the window exists before the
// server has been given it.
TEST_F(TransportTest, TransfersThroughTheWindowAsTheCallersBuffer) {
    Serve(EchoReversed);
    VelmoraDevice device;
    ASSERT_TRUE(device.Open(Path()));
    struct Case {
        uint32_t inputLength, outputCapacity;
    };
    const Case cases[] = {
        {0, 0},                          // nothing either way
        {36, 36},                        // a control header, inline both ways
        {wire::kInlineLimit + 1, 8192},  // the smallest window input
        {921636, 921636},                // a 640 x 480 frame with its header
        {36, 3686436},                   // header in, room for 1280 x 960 (the window grows)
        {3686436, 3686436},              // 1280 x 960 both ways
        {57636, 57636},                  // a smaller frame after the window has grown
        {36, 36},                        // inline again, the reply copied into the window
    };
    uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputLength << " in, " << c.outputCapacity << " out");
        const std::vector<uint8_t> input = Pattern(c.inputLength, seed++);
        uint8_t* window = device.Window(std::max(c.inputLength, c.outputCapacity));
        ASSERT_NE(window, nullptr);
        std::copy(input.begin(), input.end(), window);
        uint32_t returned = 12345;
        EXPECT_EQ(
            device.ControlInWindow(0x9C41E400 + seed, c.inputLength, c.outputCapacity, &returned),
            0x9C41E400u + seed);
        const uint32_t expected = std::min(c.inputLength, c.outputCapacity);
        ASSERT_EQ(returned, expected);
        EXPECT_TRUE(std::equal(window, window + expected, input.rbegin()));
    }
    // Lengths beyond the window are refused before anything is sent.
    uint8_t* window = device.Window(4096);
    ASSERT_NE(window, nullptr);
    uint32_t returned = 12345;
    EXPECT_EQ(device.ControlInWindow(IOCTL_ATTACH, wire::kMaxTransfer + 1, 36, &returned),
              kErrorInvalidParameter);
    EXPECT_EQ(returned, 0u);
    VelmoraDevice closed;
    EXPECT_EQ(closed.Window(36), nullptr);
    EXPECT_EQ(closed.ControlInWindow(IOCTL_ATTACH, 0, 0, &returned), kErrorInvalidHandle);
}

TEST_F(TransportTest, RejectsBadArgumentsWithoutTalkingToTheServer) {
    VelmoraDevice closed;
    uint32_t returned = 7;
    EXPECT_EQ(closed.Control(IOCTL_ATTACH, {}, {}, &returned), kErrorInvalidHandle);
    EXPECT_EQ(returned, 0u);

    Serve(EchoReversed);
    VelmoraDevice device;
    ASSERT_TRUE(device.Open(Path()));
    // Input or output beyond the largest transfer.
    const std::vector<uint8_t> tooLong(wire::kMaxTransfer + 1);
    std::vector<uint8_t> tooRoomy(wire::kMaxTransfer + 1);
    uint8_t byte = 0;
    EXPECT_EQ(device.Control(IOCTL_ATTACH, tooLong, {}, &returned), kErrorInvalidParameter);
    EXPECT_EQ(device.Control(IOCTL_ATTACH, BytesOf(byte), tooRoomy, &returned),
              kErrorInvalidParameter);
    // The connection still carries well-formed calls.
    EXPECT_EQ(device.Control(7, BytesOf(byte), WritableBytesOf(byte), &returned), 7u);
    EXPECT_EQ(returned, 1u);
}

TEST_F(TransportTest, MalformedMessagesGetAnErrorAndTheConnectionGoesOn) {
    Serve(EchoReversed);
    sockaddr_un address;
    unsigned addressLength = 0;
    ASSERT_TRUE(FillUnixAddress(Path(), &address, &addressLength));
    UniqueFd raw(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(raw.Get(), reinterpret_cast<sockaddr*>(&address), addressLength), 0);

    auto request = [](uint32_t magic, uint32_t inputLength, uint32_t capacity, uint32_t flags,
                      uint32_t window) {
        return wire::RequestHead{magic, 1, inputLength, capacity, flags, window};
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
    };
    auto bytesOf = [](const wire::RequestHead& head, size_t extra) {
        std::vector<uint8_t> bytes(sizeof(head) + extra, 0);
        std::memcpy(bytes.data(), &head, sizeof(head));
        return bytes;
    };
    const std::vector<Case> cases = {
        {"shorter than a head", {1, 2, 3}},
        {"wrong magic", bytesOf(request(0x12345678, 0, 0, 0, 0), 0)},
        {"input length larger than the message",
         bytesOf(request(wire::kRequestMagic, 40, 0, 0, 0), 36)},
        {"input in a window that was never sent",
         bytesOf(request(wire::kRequestMagic, 9000, 0, wire::kInputInWindow, 9000), 0)},
        {"big output without a window", bytesOf(request(wire::kRequestMagic, 0, 9000, 0, 0), 0)},
        {"oversized", std::vector<uint8_t>(wire::kMaxRequestMessage + 100, 0x56)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::send(raw.Get(), c.message.data(), c.message.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.message.size()));
        wire::ReplyHead reply{};
        ASSERT_EQ(::recv(raw.Get(), &reply, sizeof(reply), 0), static_cast<ssize_t>(sizeof(reply)));
        EXPECT_EQ(reply.magic, wire::kReplyMagic);
        EXPECT_EQ(reply.error, kErrorInvalidParameter);
        EXPECT_EQ(reply.bytesReturned, 0u);
    }
    const auto good = bytesOf(request(wire::kRequestMagic, 2, 2, 0, 0), 2);
    ASSERT_EQ(::send(raw.Get(), good.data(), good.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(good.size()));
    uint8_t reply[sizeof(wire::ReplyHead) + 2];
    ASSERT_EQ(::recv(raw.Get(), reply, sizeof(reply), 0), static_cast<ssize_t>(sizeof(reply)));
}

TEST_F(TransportTest, ABrokenConnectionGivesOperationAborted) {
    m_server = std::thread([this] {
        auto connection = m_listener->Accept(std::chrono::seconds(30));
        PeerRequest request;
        if (connection) {
            connection->ReadRequest(&request);  // and close without a reply
        }
    });
    VelmoraDevice device;
    ASSERT_TRUE(device.Open(Path()));
    uint8_t header[36] = {};
    uint32_t returned = 0;
    EXPECT_EQ(device.Control(IOCTL_WAIT_FOR_CLIENT, header, header, &returned),
              kErrorOperationAborted);
    EXPECT_FALSE(VelmoraDevice().Open(m_dir + "/nobody-listens-here"));
}

}  // namespace

}  // namespace zorvik
