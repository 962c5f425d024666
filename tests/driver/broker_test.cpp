// The broker's time limits, on a clock of the test's own (the daemon tests cover the rest over
// the real socket): an offer left unanswered, and an acceptance whose reader never comes, give
// the application back for a new offer; a reader that stops answering; an application on a
// connection that stops asking.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <span>

#include "driver/client/velmora_wire.h"
#include "driver/daemon/broker.h"

namespace zorvik::velmora {
namespace {

using namespace std::chrono_literals;

class RecordingSink : public ReplySink {
public:
    void Reply(ConnectionId connection, uint32_t error, std::span<const uint8_t> first,
               std::span<const uint8_t> second) override {
        Last& last = last_[connection];
        last.error = error;
        last.header = {};
        if (first.size() >= sizeof(DeviceHeader)) {
            std::memcpy(&last.header, first.data(), sizeof(DeviceHeader));
        }
        if (!second.empty()) {
            last.firstBytes.push_back(second[0]);
        }
        ++last.count;
    }
    struct Last {
        uint32_t error = 0;
        DeviceHeader header{};
        int count = 0;
        std::vector<int> firstBytes;  // of every payload sent, in order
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

// A request of `code` whose input is `header`.
PeerRequest Request(uint32_t code, const DeviceHeader& header, uint32_t capacity) {
    PeerRequest request;
    request.code = code;
    request.input.resize(36);
    std::memcpy(request.input.data(), &header, 36);
    request.outputCapacity = capacity;
    return request;
}

PeerRequest ExchangeRequest(uint32_t key, uint32_t tag, uint32_t capacity, uint32_t pid = 4242) {
    return Request(IOCTL_EXCHANGE_FRAME, DeviceHeader{36, 1, pid, 0xFFFFFFFF, key, 0, 10, tag, 0},
                   capacity);
}

PeerRequest AppFrameRequest(uint32_t capacity) {
    return Request(IOCTL_APP_RECEIVE_FRAME, DeviceHeader{36, 0, 0, 0, 0, 0, 0, 0, 0}, capacity);
}

FrameBytes NumberedFrame(int number) {
    return FrameBytes(std::vector<uint8_t>(16, uint8_t(number)));
}

// A video application on connection `id`: it asks for a frame, and for the next one as soon as
// a frame has come, as velmora-view does; its frame numbers are the sink's firstBytes.
class AskingApplication {
public:
    AskingApplication(Broker& broker, RecordingSink& sink, ConnectionId id, pid_t pid)
        : m_broker(broker), m_sink(sink), m_id(id) {
        broker.AddConnection(id, pid);
    }
    // Asks again for every frame that has come since the last call.
    void Ask(Clock::time_point now) {
        while (m_asked == m_sink.last_[m_id].count) {
            ++m_asked;
            ASSERT_TRUE(m_broker.HandleRequest(m_id, AppFrameRequest(36 + 16), now));
        }
    }
    const std::vector<int>& Frames() { return m_sink.last_[m_id].firstBytes; }

private:
    Broker& m_broker;
    RecordingSink& m_sink;
    ConnectionId m_id;
    int m_asked = 0;
};

// A reader takes frame 0 and then stands still past the picture's time limit while the camera
// goes on: a camera that can wait is held back and loses nothing; a live camera's frames beyond
// the few that wait for the reader are dropped. The same for an application inside the daemon
// and one on a connection, which is asking when the held frames come all at once.
TEST(BrokerTest, AReaderThatStandsStillLosesNoFrameOfACameraThatCanWait) {
    struct Case {
        bool cameraWaits;
        bool onConnection;
        std::vector<int> delivered;  // frame numbers the application gets, in order
    };
    const Case cases[] = {
        {true, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {false, false, {0, 4, 5, 6, 7, 8, 9}},
        {true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {false, true, {0, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.cameraWaits ? "camera waits" : "live camera")
                                          << (c.onConnection ? ", on a connection" : ""));
        BrokerLimits limits;
        limits.waitTimeout = 1000s;
        limits.frameTimeout = 500ms;
        limits.cameraWaits = c.cameraWaits;
        RecordingSink sink;
        Broker broker(limits, sink, 4242);
        auto now = Clock::now();
        std::vector<int> inside;
        broker.AddConnection(1, 100);
        broker.AddConnection(2, 100);
        std::optional<AskingApplication> asking;
        uint32_t key = 0, pid = 4242;
        if (c.onConnection) {
            pid = 300;
            asking.emplace(broker, sink, 3, pid);
            asking->Ask(now);
            key = 1;  // the first application
        } else {
            key = broker.AddApplication(std::make_unique<NumberingApplication>(&inside), now);
        }
        ASSERT_TRUE(broker.HandleRequest(1, WaitRequest(), now));
        ASSERT_EQ(sink.last_[1].header.clientKey, key);
        const uint32_t tag = sink.last_[1].header.offerTag;
        ASSERT_TRUE(broker.HandleRequest(2, ExchangeRequest(key, tag, 36 + 16, pid), now));
        // The camera offers frames 0..6 at once while the reader holds frame 0; the daemon's loop
        // takes one only when the broker is ready for it.
        int next = 0;
        for (; next < 7 && broker.IsReadyForCameraFrame(); ++next) {
            broker.OnCameraFrame(NumberedFrame(next), now);
        }
        now += 600ms;
        broker.OnTimer(now);
        for (; next < 10; ++next) {
            if (asking) {
                asking->Ask(now);
            }
            ASSERT_TRUE(broker.IsReadyForCameraFrame());
            broker.OnCameraFrame(NumberedFrame(next), now);
        }
        if (asking) {
            asking->Ask(now);
        }
        EXPECT_EQ(asking ? asking->Frames() : inside, c.delivered);
    }
}

// An application on a connection that stops asking holds a camera that can wait back only for
// the frame time limit; then the camera goes on for the others (a recorder loses nothing) and
// it is left the newest frames. One that keeps asking gets every frame.
TEST(BrokerTest, AnApplicationThatStopsAskingHoldsTheCameraBackOnlyForTheTimeLimit) {
    BrokerLimits limits;
    limits.waitTimeout = 1000s;
    limits.frameTimeout = 500ms;
    limits.cameraWaits = true;
    RecordingSink sink;
    Broker broker(limits, sink, 4242);
    auto now = Clock::now();
    std::vector<int> recorded;
    broker.AddApplication(std::make_unique<NumberingApplication>(&recorded), now);
    AskingApplication keen(broker, sink, 1, 300), idle(broker, sink, 2, 301);
    keen.Ask(now);
    idle.Ask(now);
    int next = 0;
    for (; next < 12 && broker.IsReadyForCameraFrame(); ++next) {
        broker.OnCameraFrame(NumberedFrame(next), now);
        keen.Ask(now);
    }
    EXPECT_EQ(next, 5) << "frame 0 taken, four waiting for the idle application";
    ASSERT_TRUE(broker.NextDeadline());
    EXPECT_EQ(*broker.NextDeadline(), now + 500ms);
    now += 400ms;
    broker.OnTimer(now);
    EXPECT_FALSE(broker.IsReadyForCameraFrame());
    now += 100ms;
    broker.OnTimer(now);
    for (; next < 12; ++next) {
        ASSERT_TRUE(broker.IsReadyForCameraFrame());
        broker.OnCameraFrame(NumberedFrame(next), now);
        keen.Ask(now);
    }
    idle.Ask(now);
    EXPECT_EQ(recorded, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(keen.Frames(), recorded);
    EXPECT_EQ(idle.Frames(), (std::vector<int>{0, 8, 9, 10, 11}));
    EXPECT_TRUE(broker.IsReadyForCameraFrame()) << "asking again, it is no longer behind";
}

}  // namespace
}  // namespace zorvik::velmora
