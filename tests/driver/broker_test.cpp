// The broker's time limits, on a clock of the test's own (the daemon tests cover the rest over
// the real socket): an offer left unanswered, and an acceptance whose reader never comes, give
// the application back for a new offer; a reader that stops answering.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "driver/daemon/broker.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class RecordingSink : public ReplySink {
public:
    void Reply(ConnectionId connection, uint32_t error, const void* first, uint32_t firstLength,
               const void*, uint32_t) override {
        Last& last = last_[connection];
        last.error = error;
        last.header = {};
        if (firstLength >= sizeof(DeviceHeader)) {
            std::memcpy(&last.header, first, sizeof(DeviceHeader));
        }
        ++last.count;
    }
    struct Last {
        uint32_t error = 0;
        DeviceHeader header{};
        int count = 0;
    };
    std::map<ConnectionId, Last> last_;
};

class NullApplication : public Application {
public:
    void Deliver(const FrameBytes&, bool) override {}
    std::string Describe() const override { return "test"; }
};

// Keeps the first byte of every frame delivered to it.
class NumberingApplication : public Application {
public:
    explicit NumberingApplication(std::vector<int>* numbers) : m_numbers(numbers) {}
    void Deliver(const FrameBytes& frame, bool) override { m_numbers->push_back(frame.Data()[0]); }
    std::string Describe() const override { return "numbers"; }

private:
    std::vector<int>* m_numbers;
};

PeerRequest WaitRequest(uint32_t pid = 0xFFFFFFFF, uint32_t key = 0xFFFFFFFF, uint32_t tag = 0) {
    const DeviceHeader header{36, 1, pid, 0xFFFFFFFF, key, 0, 0, tag, 0};
    PeerRequest request;
    request.code = IOCTL_WAIT_FOR_CLIENT;
    request.input.resize(36);
    std::memcpy(request.input.data(), &header, 36);
    request.outputCapacity = 36;
    return request;
}

TEST(BrokerTest, AnUnansweredOfferOrAnAcceptanceWithoutReaderIsOfferedAgain) {
    BrokerLimits limits;
    limits.waitTimeout = 1000s;  // waits never time out here
    limits.answerTimeout = 10s;
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted, no reader" : "never answered");
        RecordingSink sink;
        Broker broker(limits, sink, 4242);
        auto now = Clock::now();
        broker.AddConnection(1, 100);
        const uint32_t key = broker.AddApplication(std::make_unique<NullApplication>(), now);
        ASSERT_TRUE(broker.HandleRequest(1, WaitRequest(), now));
        const DeviceHeader offer = sink.last_[1].header;
        ASSERT_EQ(offer.clientKey, key);
        if (accept) {
            ASSERT_TRUE(broker.HandleRequest(1, WaitRequest(4242, key, offer.offerTag), now));
        } else {
            broker.AddConnection(2, 100);  // the same program's next wait on another handle
            ASSERT_TRUE(broker.HandleRequest(2, WaitRequest(), now));
        }
        const ConnectionId waiter = accept ? 1 : 2;
        const int replies = sink.last_[waiter].count;
        now += 9s;
        broker.OnTimer(now);
        EXPECT_EQ(sink.last_[waiter].count, replies) << "still held for the program";
        now += 2s;
        broker.OnTimer(now);
        ASSERT_EQ(sink.last_[waiter].count, replies + 1);
        EXPECT_EQ(sink.last_[waiter].header.clientKey, key);
        EXPECT_NE(sink.last_[waiter].header.offerTag, offer.offerTag);
    }
}

PeerRequest ExchangeRequest(uint32_t key, uint32_t tag, uint32_t capacity) {
    const DeviceHeader header{36, 1, 4242, 0xFFFFFFFF, key, 0, 10, tag, 0};
    PeerRequest request;
    request.code = IOCTL_EXCHANGE_FRAME;
    request.input.resize(36);
    std::memcpy(request.input.data(), &header, 36);
    request.outputCapacity = capacity;
    return request;
}

// A reader takes frame 0 and then stands still past the picture's time limit while the camera
// goes on: a camera that can wait is held back and loses nothing; a live camera's frames beyond
// the few that wait for the reader are dropped.
TEST(BrokerTest, AReaderThatStandsStillLosesNoFrameOfACameraThatCanWait) {
    struct Case {
        bool cameraWaits;
        std::vector<int> delivered;  // frame numbers the application gets, in order
    };
    const Case cases[] = {
        {true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {false, {0, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraWaits ? "camera waits" : "live camera");
        BrokerLimits limits;
        limits.waitTimeout = 1000s;
        limits.frameTimeout = 500ms;
        limits.cameraWaits = c.cameraWaits;
        RecordingSink sink;
        Broker broker(limits, sink, 4242);
        auto now = Clock::now();
        std::vector<int> delivered;
        broker.AddConnection(1, 100);
        broker.AddConnection(2, 100);
        const uint32_t key =
            broker.AddApplication(std::make_unique<NumberingApplication>(&delivered), now);
        ASSERT_TRUE(broker.HandleRequest(1, WaitRequest(), now));
        const uint32_t tag = sink.last_[1].header.offerTag;
        ASSERT_TRUE(broker.HandleRequest(2, ExchangeRequest(key, tag, 36 + 16), now));
        // The camera offers frames 0..6 at once while the reader holds frame 0; the daemon's loop
        // takes one only when the broker is ready for it.
        int next = 0;
        for (; next < 7 && broker.IsReadyForCameraFrame(); ++next) {
            broker.OnCameraFrame(FrameBytes(std::vector<uint8_t>(16, uint8_t(next))), now);
        }
        now += 600ms;
        broker.OnTimer(now);
        for (; next < 10; ++next) {
            ASSERT_TRUE(broker.IsReadyForCameraFrame());
            broker.OnCameraFrame(FrameBytes(std::vector<uint8_t>(16, uint8_t(next))), now);
        }
        EXPECT_EQ(delivered, c.delivered);
    }
}

}  // namespace
}  // namespace velmora
