// The broker's time limits, on a clock of the test's own (the daemon tests cover the rest over
// the real socket): an offer left unanswered, and an acceptance whose reader never comes, give
// the application back for a new offer.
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

}  // namespace
}  // namespace velmora
