/*
 * Checks how NextBufferSize() derives the next receive buffer's size from the last reply, using
 * buffers built in memory instead of a driver.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/exceptions.h"
#include "zorvik/pipeline/device/driver_link.h"

namespace zorvik {

namespace {

// A receive buffer as the last exchange left it.
CRefPtr<CByteBuffer> Received(uint32_t capacity, uint32_t length, uint32_t payloadLength) {
    auto buffer = MakeRef<CByteBuffer>(capacity);
    std::memset(buffer->Data(), 0, capacity);
    DeviceHeader header{};
    header.payloadLength = payloadLength;
    if (capacity >= kHeaderSize) {
        WriteHeader(*buffer, header);
    }
    // Length and announced payload are set independently, so a header can promise more than
    // arrived.
    buffer->SetLength(length);
    return buffer;
}

TEST(BufferSizing, NextSizeFollowsTheReply) {
    struct Case {
        const char* what;
        uint32_t current, capacity, length, payloadLength, expected;
    };
    // Where a payload is announced, the expected size is payload plus 36 bytes of header: 230400 +
    // 36 = 230436. Without a usable one the current size stays, except that a start from 0 gives
    // 36.
    const Case cases[] = {
        {"first exchange", 0, 0, 0, 0, 36},
        {"header only: the frame did not fit", 36, 36, 36, 230400, 230436},
        {"a frame that fills the buffer", 230436, 230436, 230436, 230400, 230436},
        {"a shorter frame shrinks the buffers", 230436, 230436, 57636, 57600, 57636},
        {"nothing received", 57636, 57636, 0, 0, 57636},
        {"a reply too short for a header", 57636, 57636, 20, 0, 57636},
        {"a reply without payload", 57636, 57636, 36, 0, 57636},
    };
    for (const Case& c : cases) {
        // Capacity 0 stands for no buffer at all, passed as null.
        const auto received =
            c.capacity ? Received(c.capacity, c.length, c.payloadLength) : nullptr;
        EXPECT_EQ(NextBufferSize(c.current, received.Get()), c.expected) << c.what;
    }
}

TEST(BufferSizing, AnnouncedSizeBeyondAnyBufferIsRefused) {
    // In 32 bits 0xFFFFFFF0 + 36 wraps round to 20, which would look like a small valid size.
    const auto received = Received(36, 36, 0xFFFFFFF0u);
    EXPECT_THROW(NextBufferSize(36, received.Get()), CBadParam);
}

}  // namespace

}  // namespace zorvik
