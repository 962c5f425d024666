// The device I/O against a scripted driver: the exact requests the program sends for the driver's
// replies that matter (offers, declines, time-outs, resize and shrink replies, frame counts).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "common/session_id.h"
#include "device_test_support.h"
#include "scripted_driver.h"
#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/pipeline/device/script_start.h"
#include "zorvik/pipeline/frame_processor.h"

namespace zorvik {

namespace {

using velmora::DeviceHeader;
// The scripts answer with this where the failure must be neither the time-out 121 nor the abort
// 995. An exchange answered with it ends its reader; a wait answered with it makes the listener
// open the device afresh.
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kNoFormat = 1000;  // no row of the frame format table has this length

uint32_t OwnPid() {
    return static_cast<uint32_t>(getpid());
}

// The request of a listener that has no offer to answer: all three client words are 0xFFFFFFFF and
// offerTag is 0. IOCTL_ATTACH is expected to carry the same 36 bytes, and the other expected
// headers start from this one.
DeviceHeader InitialWait() {
    DeviceHeader h{};
    h.headerSize = 36;
    h.sessionId = CurrentSessionId();
    h.clientProcessId = h.clientSessionId = h.clientKey = 0xFFFFFFFF;
    return h;
}

// Compares every byte, so a word that a test does not set must be zero in the request as well. The
// expected headers are therefore value-initialized before their words are filled in.
bool SameHeader(const DeviceHeader& a, const DeviceHeader& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Keeps the order of the log, so element i is the i-th request with this code, over all
// connections together.
std::vector<ScriptedRequest> WithCode(const std::vector<ScriptedRequest>& log, uint32_t code) {
    std::vector<ScriptedRequest> out;
    for (const auto& r : log) {
        if (r.code == code) {
            out.push_back(r);
        }
    }
    return out;
}

// Waits and exchanges are left out because their number depends on timing. What remains is a
// sequence that can be compared exactly.
std::vector<uint32_t> ControlCodes(const std::vector<ScriptedRequest>& log) {
    std::vector<uint32_t> codes;
    for (const auto& r : log) {
        if (r.code != velmora::IOCTL_WAIT_FOR_CLIENT && r.code != velmora::IOCTL_EXCHANGE_FRAME) {
            codes.push_back(r.code);
        }
    }
    return codes;
}

ScriptedReply Error(uint32_t error) {
    return ScriptedReply{error, {}};
}

// The driver's part common to all cases: control requests succeed; after IOCTL_DETACH every wait
// (and, unless told otherwise, every exchange) fails with 995. Waits without an offer time out
// with 121; exchanges without a script get a bare header.
class ScriptedDeviceIO : public testing::Test {
protected:
    using Handler = std::function<ScriptedReply(const ScriptedRequest&, int index)>;

    // Set onWait and onExchange before this call, as Answer reads them without a lock.
    // StartDeviceIO comes after it, so that `driver` is already assigned when the first request
    // reaches Answer.
    void StartDriver() {
        driver = std::make_unique<ScriptedDriver>(runtime.SocketPath(),
                                                  [this](const auto& r) { return Answer(r); });
    }

    // The order matters: a held script command must be let go before its thread can end, and the
    // device I/O must stop while the driver can still answer its IOCTL_DETACH. reset() clears the
    // pointer before it destroys the driver, and Answer goes through that pointer, so no request
    // may be under way by then.
    void TearDown() override {
        fake_engine::ReleaseScriptCommand();  // a test that failed while holding one
        StopDeviceIO();
        driver.reset();
        WaitForScriptThreads(std::chrono::minutes(1));
    }

    ScriptedReply Answer(const ScriptedRequest& request) {
        switch (request.code) {
            case velmora::IOCTL_DETACH:
                // Set before Wake, so that a wait woken from its sleep already sees the flag and
                // answers 995 instead of 121.
                detached = true;
                driver->Wake();
                return {};
            case velmora::IOCTL_WAIT_FOR_CLIENT: {
                // Counted from 1, and also for waits that come after the detach.
                const int index = ++waits;
                if (detached) {
                    return Error(velmora::kErrorOperationAborted);
                }
                if (onWait) {
                    return onWait(request, index);
                }
                driver->Sleep(100);
                // The flag is read again because the detach may have come during the sleep.
                return Error(detached ? velmora::kErrorOperationAborted
                                      : velmora::kErrorSemTimeout);
            }
            case velmora::IOCTL_EXCHANGE_FRAME: {
                // With abortExchangesOnDetach off, exchanges keep succeeding after the detach, so
                // a reader has to end because it was told to stop and not because the driver
                // failed it.
                if (detached && abortExchangesOnDetach) {
                    return Error(velmora::kErrorOperationAborted);
                }
                // Each connection has its own count from 1, so every reader runs through
                // onExchange's script from the beginning, whatever other readers do. A connection
                // number above 255 makes at() throw.
                const int index = ++exchanges.at(request.connection);
                if (onExchange) {
                    return onExchange(request, index);
                }
                driver->Sleep(20);
                return FrameReply(DeviceHeader{}, 0);
            }
            default:
                return {};
        }
    }

    // Once offersReady is set, answers the next waits with `offers`, one each; other waits time
    // out.
    void OfferInTurn(std::vector<ScriptedReply> offers) {
        // The lambda keeps its own copy of the offers. Testing and advancing `offered` are
        // separate steps, which relies on the waits coming one after another from a single
        // listener.
        onWait = [this, offers](const ScriptedRequest&, int) {
            // An Error entry in the list uses up a turn like an offer does; that is how a test
            // places a time-out between offers.
            if (offersReady && offered < static_cast<int>(offers.size())) {
                return offers[offered++];
            }
            driver->Sleep(100);
            return Error(velmora::kErrorSemTimeout);
        };
    }

    PrivateRuntimeDir runtime;
    std::unique_ptr<ScriptedDriver> driver;
    Handler onWait;
    Handler onExchange;
    std::atomic<bool> abortExchangesOnDetach{true};
    std::atomic<bool> detached{false};
    std::atomic<int> waits{0};
    std::atomic<bool> offersReady{false};
    // The index of the next entry in OfferInTurn. The reader case of Pauses uses it as the number
    // of applications offered so far.
    std::atomic<int> offered{0};
    std::array<std::atomic<int>, 256> exchanges{};  // per connection
};

// Walks through one long sequence of switch and script changes and compares, after each step, just
// the control codes added since the step before. A request is due when "some filter or script is
// active" flips, not at each setter call.
TEST_F(ScriptedDeviceIO, DriverHearsOfEveryChangeOfTheProcessingState) {
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    auto log = driver->WaitUntil([](const auto& l) { return ControlCodes(l).size() >= 2; });
    // Nothing is active at the start, and the driver is still told so: IOCTL_PROCESSING_OFF
    // follows the attach without any switch having changed.
    ASSERT_EQ(ControlCodes(log),
              (std::vector<uint32_t>{velmora::IOCTL_ATTACH, velmora::IOCTL_PROCESSING_OFF}));
    for (const auto& control : WithCode(log, velmora::IOCTL_ATTACH)) {
        EXPECT_EQ(control.input.size(), 36u);
        EXPECT_TRUE(SameHeader(control.Header(), InitialWait()));
    }

    // Builds a step that starts or stops the script and waits for its thread, so that the request
    // it causes is in the log before the step is judged. A failing ASSERT leaves just the inner
    // lambda; the loop over the steps goes on.
    auto script = [](bool start) {
        return [start] {
            StartScriptAsync("scripts/a.py", start);
            ASSERT_TRUE(WaitForScriptThreads(std::chrono::minutes(1)));
        };
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<uint32_t> sent;
    };
    // The state carries over from row to row, so the order is part of the test. Solarize on sends
    // ON; face tracking joins and solarize leaves without a request, since one of them is still
    // on; face tracking off then leaves nothing active and sends OFF.
    const std::vector<Step> steps = {
        {"solarize on", [] { SetSolarize(true); }, {velmora::IOCTL_PROCESSING_ON}},
        {"face tracking on beside solarize", [] { SetFaceTracking(true); }, {}},
        {"solarize off, face tracking still on", [] { SetSolarize(false); }, {}},
        {"switches that do not decide processing",
         [] {
             SetShowFaceLocation(true);
             SetZoomLevel(2);
             SetDebugSwitch1(true);
             EnableCameraEvents(true);
         },
         {}},
        {"last processing switch off",
         [] { SetFaceTracking(false); },
         {velmora::IOCTL_PROCESSING_OFF}},
        {"script started", script(true), {velmora::IOCTL_PROCESSING_ON}},
        {"inverse on and off while a script runs",
         [] {
             SetInverse(true);
             SetInverse(false);
         },
         {}},
        {"script stopped", script(false), {velmora::IOCTL_PROCESSING_OFF}},
        {"edge detection on", [] { SetEdgeDetection(true); }, {velmora::IOCTL_PROCESSING_ON}},
        {"noise filter on and edge detection off",
         [] {
             SetNoiseFilter(true);
             SetEdgeDetection(false);
         },
         {}},
        {"stop", [] { StopDeviceIO(); }, {velmora::IOCTL_DETACH}},
    };
    size_t seen = ControlCodes(driver->Log()).size();
    for (const Step& step : steps) {
        step.act();
        // The log is read without waiting, so the test also demands that a setter has sent its
        // request by the time it returns.
        const auto codes = ControlCodes(driver->Log());
        EXPECT_EQ(std::vector<uint32_t>(codes.begin() + seen, codes.end()), step.sent) << step.what;
        seen = codes.size();
    }
    EXPECT_EQ(fake_engine::Calls(),
              (std::vector<std::string>{"load scripts/a.py", "shutdown scripts/a.py"}));
}

// A script command and a switch change interleaved: every change of the state is sent once, and
// the last one sent is the state that holds.
class ScriptedProcessingRace : public ScriptedDeviceIO,
                               public testing::WithParamInterface<ProcessingRace> {};

// The race holds a script command inside the engine while a switch changes. Take the first race:
// inverse is on, the script's load is held, inverse goes off and sends OFF, then the load
// completes and sends ON, which gives {false, true}.
TEST_P(ScriptedProcessingRace, EachChangeIsSentOnceAndTheLastOneHolds) {
    const ProcessingRace& race = GetParam();
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    driver->WaitUntil([](const auto& l) { return ControlCodes(l).size() >= 2; });
    PrepareProcessingRace(race);
    // Taken after the preparation, so that the requests which set up the starting state do not
    // count as part of the race.
    const size_t seen = ControlCodes(driver->Log()).size();
    RunProcessingRace(race);
    const auto codes = ControlCodes(driver->Log());
    std::vector<bool> sent;
    for (size_t i = seen; i < codes.size(); ++i) {
        ASSERT_TRUE(codes[i] == velmora::IOCTL_PROCESSING_ON ||
                    codes[i] == velmora::IOCTL_PROCESSING_OFF)
            << std::hex << codes[i];
        sent.push_back(codes[i] == velmora::IOCTL_PROCESSING_ON);
    }
    EXPECT_EQ(sent, race.sent);
    // Searches the whole log and not just the part after `seen`: when a script stops while an
    // effect goes on, the race itself sends nothing, and the state that holds is the ON sent
    // during the preparation.
    const auto last = std::find_if(codes.rbegin(), codes.rend(), [](uint32_t code) {
        return code == velmora::IOCTL_PROCESSING_ON || code == velmora::IOCTL_PROCESSING_OFF;
    });
    ASSERT_NE(last, codes.rend());
    EXPECT_EQ(*last == velmora::IOCTL_PROCESSING_ON, race.processing);
}

// The race descriptions contain spaces, which GoogleTest does not accept in test names, so
// ProcessingRaceName removes them.
INSTANTIATE_TEST_SUITE_P(EveryInterleaving, ScriptedProcessingRace,
                         testing::ValuesIn(ProcessingRaces()),
                         [](const auto& p) { return ProcessingRaceName(p.param); });

// A wait request carries the answer to the offer that the wait before it returned. Wait 1 times
// out, wait 2 brings an offer from another session, wait 3 declines it and brings this process's
// offer, wait 4 accepts that one, and wait 5 has nothing left to answer.
TEST_F(ScriptedDeviceIO, OffersAreAnsweredWithTheNextWaitRequest) {
    bool ownChild = false;
    std::string why;
    pid_t other = StartOtherSessionProcess(&ownChild, &why);
    if (other < 0) {
        GTEST_SKIP() << why;
    }
    OfferInTurn({Error(velmora::kErrorSemTimeout), OfferReply(other, 0xA1, 0x71),
                 OfferReply(OwnPid(), 0xB2, 0x72)});
    // Set before the driver starts, so that the first wait already takes the first entry;
    // otherwise extra initial waits would shift the expected sequence.
    offersReady = true;
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    const auto log = driver->WaitUntil([](const auto& l) {
        return WithCode(l, velmora::IOCTL_WAIT_FOR_CLIENT).size() >= 5 &&
               !WithCode(l, velmora::IOCTL_EXCHANGE_FRAME).empty();
    });
    // The process may be pid 1, which the test did not start, so it is ended only when it is the
    // test's own child.
    if (ownChild) {
        EndProcess(other);
    }
    const auto waitRequests = WithCode(log, velmora::IOCTL_WAIT_FOR_CLIENT);
    // The loop below indexes five requests, so the test must not go on with fewer.
    ASSERT_GE(waitRequests.size(), 5u);

    // A refusal returns nothing but the tag of the offer; the client words stay 0xFFFFFFFF. An
    // acceptance repeats process, session, key and tag.
    DeviceHeader declined = InitialWait();
    declined.offerTag = 0x71;
    DeviceHeader accepted = InitialWait();
    accepted.clientProcessId = OwnPid();
    accepted.clientSessionId = CurrentSessionId();
    accepted.clientKey = 0xB2;
    accepted.offerTag = 0x72;
    const DeviceHeader expected[] = {InitialWait(), InitialWait(), declined, accepted,
                                     InitialWait()};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(waitRequests[i].input.size(), 36u) << "wait " << i;
        EXPECT_EQ(waitRequests[i].outputCapacity, 36u) << "wait " << i;
        EXPECT_TRUE(SameHeader(waitRequests[i].Header(), expected[i])) << "wait " << i;
    }

    // Only the accepted application got a reader: one exchange connection, with its offer's words.
    const auto exchangeRequests = WithCode(log, velmora::IOCTL_EXCHANGE_FRAME);
    // The first exchange brings no frame and starts the countdown at 10. Unlike the accepting wait
    // request, it leaves clientSessionId at 0xFFFFFFFF.
    DeviceHeader first = InitialWait();
    first.clientProcessId = OwnPid();
    first.clientKey = 0xB2;
    first.frameCount = 10;
    first.offerTag = 0x72;
    EXPECT_TRUE(SameHeader(exchangeRequests.front().Header(), first));
    for (const auto& r : exchangeRequests) {
        EXPECT_EQ(r.connection, exchangeRequests.front().connection);
    }
    EXPECT_EQ(fake_engine::Calls(), (std::vector<std::string>{"add 1"}));
}

// One row: what the reader must send in exchange k, then what the driver replies to it.
struct ExchangeRow {
    // The lengths of the whole buffers include the 36-byte header, payloadLength does not. A reply
    // of 36 bytes with a payloadLength of 230400 announces a frame that it does not carry.
    uint32_t inputLength, payloadLength, outputCapacity;  // expected request
    uint32_t replyLength, replyPayloadLength;             // reply (0, 0: the flow ends)
};
struct SizingCase {
    const char* name;
    bool processing;
    std::vector<ExchangeRow> rows;
};

class BufferSizing : public ScriptedDeviceIO, public testing::WithParamInterface<SizingCase> {};

// 320 x 240 and 160 x 120 frames in layout 0.
constexpr uint32_t kBig = 230400, kSmall = 57600;

// With processing on, a frame received in one exchange goes back in the next: 230400 bytes arrive
// in exchange 2 and return in exchange 3. That exchange brings a smaller frame, so exchange 4
// sends a bare header and offers 36 + 57600 bytes, and exchange 5 returns the small frame. With
// processing off the output sizes are the same, but the input stays at 36 bytes throughout.
INSTANTIATE_TEST_SUITE_P(Replies, BufferSizing,
                         testing::Values(SizingCase{"ProcessingOn",
                                                    true,
                                                    {{36, 0, 36, 36,
                                                      kBig},  // header only: the frame did not fit
                                                     {36, 0, 36 + kBig, 36 + kBig, kBig},
                                                     {36 + kBig, kBig, 36 + kBig, 36 + kSmall,
                                                      kSmall},  // a smaller format
                                                     {36, 0, 36 + kSmall, 36 + kSmall, kSmall},
                                                     {36 + kSmall, kSmall, 36 + kSmall, 0, 0}}},
                                         SizingCase{"ProcessingOff",
                                                    false,
                                                    {{36, 0, 36, 36, kBig},
                                                     {36, 0, 36 + kBig, 36 + kBig, kBig},
                                                     {36, 0, 36 + kBig, 36 + kSmall, kSmall},
                                                     {36, 0, 36 + kSmall, 36 + kSmall, kSmall},
                                                     {36, 0, 36 + kSmall, 0, 0}}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_P(BufferSizing, BuffersFollowTheDriversReplies) {
    const SizingCase& c = GetParam();
    OfferInTurn({OfferReply(OwnPid(), 1, 2)});
    onExchange = [&c](const ScriptedRequest&, int index) {
        // Exchange numbers start at 1 and rows at 0. The last row has a reply length of 0, which
        // ends the flow with an error, and so does any exchange beyond the table.
        if (index > static_cast<int>(c.rows.size()) || c.rows[index - 1].replyLength == 0) {
            return Error(kGenFailure);
        }
        const ExchangeRow& row = c.rows[index - 1];
        DeviceHeader reply{};
        reply.payloadLength = row.replyPayloadLength;
        reply.frameStatus = 0;
        return FrameReply(reply, row.replyLength - 36);
    };
    StartDriver();
    StartDeviceIO(&camera_events::Handler, NoFrameEngine(), kShortPauses);
    // Switched before offersReady, so that the reader finds the setting in place from its first
    // exchange.
    SetInverse(c.processing);
    offersReady = true;
    // The stopped event marks the end of the reader, so the number of exchanges read from the log
    // below is final.
    camera_events::WaitUntil(
        [](const auto& e) { return camera_events::Contains(e, kCameraEventStopped); });

    const auto requests = WithCode(driver->Log(), velmora::IOCTL_EXCHANGE_FRAME);
    ASSERT_EQ(requests.size(), c.rows.size());
    // The frames the reader returned are its frame processor's output for what it received.
    auto switches = MakeRef<FilterSwitches>();
    // On in both cases, although the reader of ProcessingOff runs without it: none of that case's
    // rows returns a payload, so the reference is not consulted there.
    switches->inverse = true;
    CFrameProcessor reference(switches, NoFrameEngine());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const ExchangeRow& row = c.rows[i];
        const ScriptedRequest& r = requests[i];
        EXPECT_EQ(r.input.size(), row.inputLength) << "exchange " << i;
        EXPECT_EQ(r.Header().payloadLength, row.payloadLength) << "exchange " << i;
        EXPECT_EQ(r.outputCapacity, row.outputCapacity) << "exchange " << i;
        if (row.payloadLength) {
            // Builds the frame again for the same length in place of keeping the driver's copy.
            // The comparison depends on FrameReply giving equal bytes for equal lengths; the first
            // 36 bytes are the header and are skipped on both sides.
            ScriptedReply sent = FrameReply(DeviceHeader{}, row.payloadLength);
            std::vector<uint8_t> expected(row.payloadLength);
            reference.ProcessFrame(0, expected.data(), sent.output.data() + 36, row.payloadLength,
                                   0);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.input.begin() + 36))
                << "exchange " << i;
        }
    }
}

struct CountdownCase {
    const char* name;
    std::vector<uint32_t> frameCounts;  // reported by the replies; the last one repeats
    bool eventsEnabled;
    int eventAfterReply;  // the reply whose handling fires camera event 0; 0: none
    int exchanges = 12;   // the application goes after this many exchanges
};

class Countdown : public ScriptedDeviceIO, public testing::WithParamInterface<CountdownCase> {};

// The countdown starts at 10 and takes off the frame count of each reply. Counts of 1 reach zero
// at reply 10, counts of 5 at reply 2, and 0, 0, 10 at reply 3. Counts of 3 give 7, 4, 1 and then
// wrap around to 4294967294, so zero is not met within the 12 exchanges. With five exchanges of 1
// the application goes while the countdown is at 5.
INSTANTIATE_TEST_SUITE_P(Counts, Countdown,
                         testing::Values(CountdownCase{"OneFrameEach", {1}, true, 10},
                                         CountdownCase{"FiveAtOnce", {5}, true, 2},
                                         CountdownCase{"NoneThenTen", {0, 0, 10, 1}, true, 3},
                                         CountdownCase{"StepsOverZero", {3}, true, 0},
                                         CountdownCase{"EventsDisabled", {1}, false, 0},
                                         CountdownCase{"GoneAfterFive", {1}, true, 0, 5}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_P(Countdown, CameraEventZeroAtTheExchangeWhereTheCountdownReachesZero) {
    const CountdownCase& c = GetParam();
    const int lastExchange = c.exchanges;
    OfferInTurn({OfferReply(OwnPid(), 1, 2)});
    std::mutex mutex;
    // Indexed by exchange number: slot 0 stays unused, and the last slot belongs to the exchange
    // that is answered with the error.
    std::vector<size_t> eventsAtRequest(lastExchange + 2);
    onExchange = [&](const ScriptedRequest&, int index) {
        {
            std::lock_guard lock(mutex);
            // Noted when a request arrives, so an event fired while reply k was handled shows up
            // first at request k + 1.
            eventsAtRequest.at(index) = camera_events::Received().size();
        }
        if (index > lastExchange) {
            return Error(kGenFailure);
        }
        DeviceHeader reply{};
        // Past the end of the list the last count repeats: with {0, 0, 10, 1}, exchange 7 takes
        // index min(6, 3) = 3 and reports 1.
        reply.frameCount = c.frameCounts[std::min<size_t>(index - 1, c.frameCounts.size() - 1)];
        return FrameReply(reply, 0);
    };
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    EnableCameraEvents(c.eventsEnabled);
    offersReady = true;
    const auto events = camera_events::WaitUntil(
        [](const auto& e) { return camera_events::Contains(e, kCameraEventStopped); });

    std::vector<CameraEvent> expected;
    if (c.eventAfterReply) {
        expected.push_back({kCameraEventStarted, OwnPid()});
    }
    // The stopped event is expected in every case, also where EnableCameraEvents(false) holds back
    // the started one.
    expected.push_back({kCameraEventStopped, OwnPid()});
    EXPECT_EQ(events, expected);
    std::lock_guard lock(mutex);
    for (int k = 1; k <= lastExchange + 1; ++k) {
        // With the event at reply 2, requests 1 and 2 must have seen no event and request 3
        // onwards exactly one.
        const size_t before = (c.eventAfterReply && k > c.eventAfterReply) ? 1 : 0;
        EXPECT_EQ(eventsAtRequest[k], before) << "request " << k;
    }
    // Each return header carries the countdown as it stood when it was built: before the reply
    // of the previous exchange was counted.
    const auto requests = WithCode(driver->Log(), velmora::IOCTL_EXCHANGE_FRAME);
    // With counts of 1, requests 1 and 2 both carry 10, request 3 carries 9 and request 12 carries
    // 0. Once at zero the countdown stays there, while a value that stepped over zero goes on
    // wrapping as an unsigned number.
    uint32_t countdown = 10;
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].Header().frameCount, countdown) << "request " << i + 1;
        if (i > 0 && countdown != 0) {
            countdown -= c.frameCounts[std::min(i - 1, c.frameCounts.size() - 1)];
        }
    }
    EXPECT_EQ(fake_engine::Calls(), (std::vector<std::string>{"add 1", "remove 1"}));
}

TEST_F(ScriptedDeviceIO, CameraEventOneOnlyWhenTheLastOfTwoApplicationsEnds) {
    OfferInTurn({OfferReply(OwnPid(), 1, 11), OfferReply(OwnPid(), 2, 12)});
    std::atomic<bool> endFirst{false}, endSecond{false};
    onExchange = [&](const ScriptedRequest& r, int) {
        driver->Sleep(20);
        // Connections are told apart by the tag of their offer, since the test does not know which
        // connection number each reader gets.
        const bool first = r.Header().offerTag == 11;
        if ((first && endFirst) || (!first && endSecond)) {
            return Error(kGenFailure);
        }
        return FrameReply(DeviceHeader{}, 0);
    };
    offersReady = true;
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    // Both readers must have made an exchange before one is ended; otherwise the first could be
    // the only application at that moment and its end would rightly send the event.
    driver->WaitUntil([](const auto& l) {
        std::set<uint32_t> tags;
        for (const auto& r : WithCode(l, velmora::IOCTL_EXCHANGE_FRAME)) {
            tags.insert(r.Header().offerTag);
        }
        return tags.size() == 2;
    });
    endFirst = true;
    // Two additions and one removal make three calls, so from here on exactly one reader is still
    // registered.
    ASSERT_TRUE(Eventually([] { return fake_engine::Calls().size() == 3; }));
    EXPECT_TRUE(camera_events::Received().empty());
    endSecond = true;
    const auto events = camera_events::WaitUntil([](const auto& e) { return !e.empty(); });
    EXPECT_EQ(events, (std::vector<CameraEvent>{{kCameraEventStopped, OwnPid()}}));
    // Each reader joins the engine from its own thread, so either may come first; each leaves
    // as its own application ends.
    const auto calls = fake_engine::Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + 2),
                testing::UnorderedElementsAre("add 1", "add 2"));
    EXPECT_THAT(std::vector(calls.begin() + 2, calls.end()),
                testing::UnorderedElementsAre("remove 1", "remove 2"));
}

TEST_F(ScriptedDeviceIO, ReaderStoppedByStopDeviceIOSendsNoCameraEvent) {
    // Exchanges go on succeeding after the detach, so the reader ends through the stop itself.
    // Failing exchanges would look like an application that has gone, which does send an event.
    abortExchangesOnDetach = false;
    OfferInTurn({OfferReply(OwnPid(), 1, 2)});
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    EnableCameraEvents(true);
    offersReady = true;
    driver->WaitUntil(
        [](const auto& l) { return WithCode(l, velmora::IOCTL_EXCHANGE_FRAME).size() >= 3; });
    StopDeviceIO();
    EXPECT_TRUE(camera_events::Received().empty());
    // Checked right after StopDeviceIO, so the reader must have left the engine by the time the
    // stop returns.
    EXPECT_EQ(fake_engine::Calls(), (std::vector<std::string>{"add 1", "remove 1"}));
}

TEST_F(ScriptedDeviceIO, FrameTheFiltersRefuseEndsTheReader) {
    OfferInTurn({OfferReply(OwnPid(), 1, 2)});
    // The first reply announces 1000 bytes in a bare header, so that the reader makes room; the
    // second one carries them. A filter is switched on below, so the frame has to be processed,
    // and no format has that length.
    onExchange = [](const ScriptedRequest&, int index) {
        DeviceHeader reply{};
        reply.payloadLength = kNoFormat;
        return index == 1 ? FrameReply(reply, 0) : FrameReply(reply, kNoFormat);
    };
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), kShortPauses);
    SetNoiseFilter(true);
    offersReady = true;
    const auto events = camera_events::WaitUntil([](const auto& e) { return !e.empty(); });
    EXPECT_EQ(events, (std::vector<CameraEvent>{{kCameraEventStopped, OwnPid()}}));
    // The refused frame is the last one the reader took: no exchange follows it.
    EXPECT_EQ(WithCode(driver->Log(), velmora::IOCTL_EXCHANGE_FRAME).size(), 2u);
    EXPECT_EQ(fake_engine::Calls(), (std::vector<std::string>{"add 1", "remove 1"}));
}

// Which pause a case gives short: the listener's before each wait request, its pause before it
// opens the device afresh, or a failed reader's before it ends.
enum class Round { kWait, kReopen, kReader };
struct PauseCase {
    const char* name;
    Round round;
    // Members that a case does not name keep their defaults, which are the program's own pauses.
    DeviceIOPauses pauses;
    // GoogleTest finds this by the type of its argument and prints the name; otherwise it would
    // dump the bytes of the struct in its messages.
    friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
};

class Pauses : public ScriptedDeviceIO, public testing::WithParamInterface<PauseCase> {
protected:
    // The readers that have ended (the engine heard of their end).
    static int EndedReaders() {
        // The fake engine records "remove N" for each reader that leaves; rfind with position 0
        // matches at the start of the text only, and each match adds 1.
        int ended = 0;
        for (const std::string& call : fake_engine::Calls()) {
            ended += call.rfind("remove ", 0) == 0;
        }
        return ended;
    }
};

constexpr auto kShort = std::chrono::milliseconds(1);

// The second and third cases shorten the offer pause too, because each of their rounds passes
// through a wait; otherwise that pause would be added to every round.
INSTANTIATE_TEST_SUITE_P(
    Given, Pauses,
    testing::Values(
        PauseCase{"BeforeEachWait", Round::kWait, {.offer = kShort}},
        PauseCase{"BeforeReopening", Round::kReopen, {.reopen = kShort, .offer = kShort}},
        PauseCase{"OfAFailedReader", Round::kReader, {.offer = kShort, .readerFailure = kShort}}),
    [](const auto& row) { return std::string(row.param.name); });

// Each case needs so many rounds that the program's own pause would spend 150 s on them, far
// beyond the 60 s the test waits for them; with the pause given they take a moment.
TEST_P(Pauses, TheThreadsPauseAsLongAsTheyAreGiven) {
    const PauseCase& c = GetParam();
    // Dividing one duration by another gives a plain count. A program pause of one second, for
    // instance, would make 150 rounds necessary.
    constexpr std::chrono::seconds kRoundsAtTheProgramsPauses{150};
    // Default-constructed, so it holds the pauses that the program itself uses.
    const DeviceIOPauses programs;
    std::function<int()> rounds;
    int needed = 0;
    switch (c.round) {
        case Round::kWait:
            // Every wait ends at once without an offer: the listener keeps its connection.
            onWait = [](const ScriptedRequest&, int) { return Error(velmora::kErrorSemTimeout); };
            rounds = [this] {
                return static_cast<int>(
                    WithCode(driver->Log(), velmora::IOCTL_WAIT_FOR_CLIENT).size());
            };
            needed = static_cast<int>(kRoundsAtTheProgramsPauses / programs.offer);
            break;
        case Round::kReopen:
            // Every wait fails: the listener pauses and opens the device afresh (and attaches).
            onWait = [](const ScriptedRequest&, int) { return Error(kGenFailure); };
            rounds = [this] {
                return static_cast<int>(WithCode(driver->Log(), velmora::IOCTL_ATTACH).size());
            };
            needed = static_cast<int>(kRoundsAtTheProgramsPauses / programs.reopen);
            break;
        case Round::kReader:
            // One application after another, each offered once the reader of the one before has
            // ended; its second frame is one the filters refuse, which fails its reader.
            onWait = [this](const ScriptedRequest&, int) {
                // Offers a new application only when all earlier ones have ended: 0 == 0 offers
                // number 1, then 1 against 0 gives time-outs until its reader is removed, and 1 ==
                // 1 offers number 2. The number also serves as key and tag.
                if (offered == EndedReaders()) {
                    const auto tag = static_cast<uint32_t>(++offered);
                    return OfferReply(OwnPid(), tag, tag);
                }
                return Error(velmora::kErrorSemTimeout);
            };
            onExchange = [](const ScriptedRequest&, int index) {
                DeviceHeader reply{};
                reply.payloadLength = kNoFormat;
                return index == 1 ? FrameReply(reply, 0) : FrameReply(reply, kNoFormat);
            };
            rounds = [] { return EndedReaders(); };
            needed = static_cast<int>(kRoundsAtTheProgramsPauses / programs.readerFailure);
            break;
    }
    StartDriver();
    StartDeviceIO(&camera_events::Handler, fake_engine::Engine(), c.pauses);
    // Set after the start because the switches have no effect while no device I/O runs.
    if (c.round == Round::kReader) {
        SetNoiseFilter(true);
    }
    EXPECT_TRUE(Eventually([&] { return rounds() >= needed; }))
        << rounds() << " of " << needed << " rounds";
    // A single attach shows that the rounds were waits on one connection, so they measure the
    // pause before a wait and not the one before reopening.
    if (c.round == Round::kWait) {
        EXPECT_EQ(WithCode(driver->Log(), velmora::IOCTL_ATTACH).size(), 1u);
    }
}

TEST(DeviceIOWithoutDriver, StopEndsWithinOnePause) {
    PrivateRuntimeDir runtime;                                    // no daemon listens there
    StartDeviceIO(&camera_events::Handler, NoFrameEngine());      // the program's own pauses
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the first open fail
    // The clock starts after the 100 ms above, so the limit applies to the stop alone, which has
    // to interrupt or outlast the pause the listener is in.
    const auto start = std::chrono::steady_clock::now();
    StopDeviceIO();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_TRUE(camera_events::Received().empty());
}

// StartDeviceIO is not called here. The script request must leave no thread behind, the switch
// must not count as active processing, and the stop must return although nothing was started.
TEST(DeviceIOWithoutListener, FacadesDoNothing) {
    StartScriptAsync("scripts/a.py", true);
    EXPECT_TRUE(WaitForScriptThreads(std::chrono::minutes(1)));
    SetSolarize(true);
    EXPECT_FALSE(IsProcessingActive());
    StopDeviceIO();
}

}  // namespace

}  // namespace zorvik
