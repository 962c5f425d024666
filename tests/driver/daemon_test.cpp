// velmorad over its socket, from the program's side and the application's side: the offer
// handshake, the frame exchange and its buffer sizing, processing on/off, detach, programs that
// vanish or stall, several applications, and bad input.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "daemon_fixture.h"
#include "driver/client/velmora_transport.h"
#include "driver/client/velmora_wire.h"
#include "frame/y4m.h"

namespace zorvik::velmora::testing {
namespace {

using namespace std::chrono_literals;

// The size of a picture alone: 57600 bytes. A reply that carries a whole frame is 36 bytes longer,
// 57636, because the header comes first.
constexpr uint32_t kFrameLength = 160 * 120 * 3;  // layout 0 row 1

// The wait timeout is in milliseconds. With no offer to hand out, a wait therefore ends with
// kErrorSemTimeout after about a second, and several tests use that result as proof that no offer
// is due. Raising the value slows each of them.
const std::vector<std::string> kPattern = {"--source", "pattern", "--size",         "160x120",
                                           "--fps",    "30",      "--wait-timeout", "1000"};

// A camera whose every frame is the same: a Y4M file of one picture, looped.
std::vector<std::string> StillCamera(const TempFolder& folder) {
    // The file lives in the caller's folder, which must outlive the daemon that loops it.
    const std::string path = folder.Path() + "/still.y4m";
    Y4mInfo info;
    info.width = 160;
    info.height = 120;
    CY4mWriter writer(path, info);
    std::vector<uint8_t> picture(info.FrameBytes());
    for (size_t i = 0; i < picture.size(); ++i) {
        // The remainder is taken before the addition, so values run from 40 to 189: i = 1 gives
        // 47, i = 21 gives 187, and i = 22 wraps to 44. Neighbouring bytes differ, so a shifted or
        // cut picture doesn't compare equal.
        picture[i] = static_cast<uint8_t>(40 + i * 7 % 150);
    }
    writer.WriteFrame(picture.data());
    // The file is completed before the arguments are returned, so a daemon started with them finds
    // the whole picture.
    writer.Commit();
    return {"--source", "y4m:" + path, "--fps", "30", "--wait-timeout", "1000"};
}

// Both lists are taken by value, so extending kPattern leaves the shared constant as it was for
// the other tests.
std::vector<std::string> With(std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// No byte equals its own inverse, since 255 is odd (40 becomes 215, 127 becomes 128). An inverted
// picture thus differs from the camera's at every byte, and a test can tell which of the two the
// application got.
std::vector<uint8_t> Inverted(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> result(bytes);
    for (uint8_t& b : result) {
        b = static_cast<uint8_t>(255 - b);
    }
    return result;
}

// The result must hold at least the 36 header bytes, or the start would lie past the end; check
// the call's error or size first. A reply of the header alone gives an empty vector.
std::vector<uint8_t> PayloadOf(const CallResult& result) {
    return std::vector<uint8_t>(result.output.begin() + 36, result.output.end());
}

// An accept repeats the process id, the key and the tag of the offer. The tag ties the answer to
// that one offer, as the same application can be offered again under another tag.
DeviceHeader AcceptOf(const DeviceHeader& offer) {
    return MakeHeader(1, offer.clientProcessId, offer.clientKey, offer.offerTag);
}

// A decline keeps the offer's tag but has 0xFFFFFFFF for both process id and key, so it says which
// offer is answered without naming a client to take.
DeviceHeader DeclineOf(const DeviceHeader& offer) {
    return MakeHeader(1, 0xFFFFFFFF, 0xFFFFFFFF, offer.offerTag);
}

// GoogleTest builds a new fixture for each test, so no two tests share a folder or socket. The
// folder is also destroyed after the locals of the test body, hence after the daemon that uses it.
class DaemonTest : public ::testing::Test {
protected:
    TempFolder m_folder;
};

TEST_F(DaemonTest, OfferAcceptedByTheNextWaitThenFramesGrowTheReaderAndPicturesReachTheApp) {
    Daemon daemon(m_folder, kPattern);
    ASSERT_TRUE(daemon.IsUp());
    AppPeer app(daemon.Socket());
    ProgramPeer program(daemon.Socket());
    program.Control(IOCTL_ATTACH);
    program.Control(IOCTL_PROCESSING_ON);

    DeviceHeader offer{};
    ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
    // The application is a thread of this test, so the offer must name the test's own process.
    EXPECT_EQ(offer.clientProcessId, static_cast<uint32_t>(::getpid()));
    // The answer travels with the next wait, which then times out: there is no other app.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(program.Wait(AcceptOf(offer)).error, kErrorSemTimeout);
    // The lower bound shows that the daemon held the call instead of failing it at once. It lies a
    // little under the configured 1000 ms to leave room for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 900ms);

    // The first exchange (36-byte buffers) gets the header alone, announcing the frame length.
    ASSERT_TRUE(program.reader.Open(daemon.Socket()));
    // The reader is set up by hand because StartReader does the growing itself and would hide the
    // header-only reply checked here.
    program.accepted = offer;
    program.readerCapacity = 36;
    CallResult first = program.Exchange({});
    ASSERT_EQ(first.error, kErrorSuccess);
    ASSERT_EQ(first.output.size(), 36u);
    EXPECT_EQ(first.Header().payloadLength, kFrameLength);
    // The count is still 0 because no picture has been handed over yet; the first whole frame
    // below carries 1.
    EXPECT_EQ(first.Header().frameCount, 0u);

    // A larger buffer than the frame: the reply is exactly header + frame.
    program.readerCapacity = 36 + kFrameLength + 5000;
    // The buffer has room for 62636 bytes, yet 57636 must come back: spare capacity is neither
    // filled nor counted.
    CallResult frame = program.Exchange({});
    ASSERT_EQ(frame.error, kErrorSuccess);
    ASSERT_EQ(frame.output.size(), 36u + kFrameLength);
    EXPECT_EQ(frame.Header().payloadLength, kFrameLength);
    EXPECT_EQ(frame.Header().frameCount, 1u);

    // The returned picture goes to the application in place of that camera frame.
    const std::vector<uint8_t> picture = Inverted(PayloadOf(frame));
    // One exchange does two things: it returns the picture for the frame held so far and asks for
    // the next frame. Its success says nothing yet about delivery, which is checked on the
    // application's side.
    ASSERT_EQ(program.Exchange(picture).error, kErrorSuccess);
    AppPeer::Frame delivered;
    // The application has been receiving camera frames since before the reader started, so those
    // are skipped until one is marked as coming from the program.
    ASSERT_TRUE(app.WaitForFrame(
        [](const AppPeer::Frame& f) { return f.header.frameStatus == kFrameFromProgram; },
        &delivered));
    EXPECT_EQ(delivered.payload, picture);
    EXPECT_EQ(delivered.header.clientKey, offer.clientKey);
}

TEST_F(DaemonTest, ADeclinedOfferGoesToTheOtherInstanceOnly) {
    // No AppPeer is opened here. Recording makes the daemon itself a user of the camera, which is
    // why the offer below names the daemon's process id.
    Daemon daemon(m_folder, With(kPattern, {"--record", "raw:" + m_folder.Path() + "/r.raw"}));
    ASSERT_TRUE(daemon.IsUp());
    ProgramPeer first(daemon.Socket());
    ProgramPeer second(daemon.Socket());
    DeviceHeader offer{};
    ASSERT_TRUE(first.WaitForOffer(InitialWaitRequest(), &offer));
    EXPECT_EQ(offer.clientProcessId, static_cast<uint32_t>(daemon.Pid()));

    // The second instance needs a thread of its own, because the first one's decline below blocks
    // until its wait times out. An ASSERT in the lambda leaves only the lambda, but still marks
    // the test as failed.
    std::jthread secondWaits([&] {
        DeviceHeader again{};
        ASSERT_TRUE(second.WaitForOffer(InitialWaitRequest(), &again));
        EXPECT_EQ(again.clientKey, offer.clientKey);
        // The key stays with the application while each offer gets a new tag, so a late answer to
        // the first offer can't be taken for an answer to this one.
        EXPECT_NE(again.offerTag, offer.offerTag);
    });
    // The decline releases the offer to the second instance; the first is not asked again.
    EXPECT_EQ(first.Wait(DeclineOf(offer)).error, kErrorSemTimeout);
    secondWaits.join();
    // A plain request without a decline must time out too: the refusal is remembered beyond the
    // call that carried it.
    EXPECT_EQ(first.Wait(InitialWaitRequest()).error, kErrorSemTimeout);
}

TEST_F(DaemonTest, ProcessingStateAndReturnedPictureDecideWhatTheAppGets) {
    struct Case {
        const char* what;
        uint32_t processing;
        bool returnPicture;
        bool appGetsPicture;
    };
    // Only the first row lets a picture through. The other two each take away one of the
    // conditions, so a failure shows which one was ignored.
    const Case cases[] = {
        {"processing on, picture returned", IOCTL_PROCESSING_ON, true, true},
        {"processing on, header only", IOCTL_PROCESSING_ON, false, false},
        {"processing off, picture returned anyway", IOCTL_PROCESSING_OFF, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a new daemon, so it gets a folder and socket of its own instead of the
        // fixture's.
        TempFolder folder;
        Daemon daemon(folder, StillCamera(folder));
        ASSERT_TRUE(daemon.IsUp());
        AppPeer app(daemon.Socket());
        ProgramPeer program(daemon.Socket());
        program.Control(c.processing);
        DeviceHeader offer{};
        ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
        // The accept travels in a wait that then blocks, so it runs beside the reader. This works
        // because waits and exchanges use different handles; two requests pending on one
        // connection would get it closed.
        std::jthread answer([&] { program.Wait(AcceptOf(offer)); });
        CallResult frame;
        ASSERT_TRUE(program.StartReader(offer, &frame));
        // The reference is what the reader received, not the bytes written to the file. As the
        // camera shows a still picture, one frame stands for all of them and no frame numbers need
        // matching.
        const std::vector<uint8_t> camera = PayloadOf(frame);
        const std::vector<uint8_t> picture = Inverted(camera);
        for (int i = 0; i < 3; ++i) {  // a few frames each way
            // The argument is built from the old frame before the assignment replaces it, so each
            // picture answers the frame just received. An empty vector sends the header only.
            frame = program.Exchange(c.returnPicture ? Inverted(PayloadOf(frame))
                                                     : std::vector<uint8_t>{});
            ASSERT_EQ(frame.error, kErrorSuccess);
        }
        // Every camera frame is `camera`.
        std::vector<AppPeer::Frame> frames;
        // The count is a total since the application opened, so adding 3 to the current number
        // waits for frames that arrive after the exchanges.
        ASSERT_TRUE(app.WaitForFrames(app.FrameCount() + 3, &frames));
        bool sawPicture = false;
        for (const AppPeer::Frame& f : frames) {
            const bool fromProgram = f.header.frameStatus == kFrameFromProgram;
            // Camera frames from before the reader started are among these even when pictures are
            // accepted, so each frame is judged by its own status. Whether a picture came at all
            // is checked after the loop.
            EXPECT_EQ(fromProgram ? picture : camera, f.payload);
            sawPicture = sawPicture || fromProgram;
        }
        EXPECT_EQ(sawPicture, c.appGetsPicture);
        answer.join();
    }
}

TEST_F(DaemonTest, DetachCompletesPendingCallsWith995UntilTheProgramAttachesAgain) {
    // One frame every two seconds keeps the reader's next exchange pending.
    Daemon daemon(m_folder, {"--source", "pattern", "--size", "160x120", "--fps", "0.5",
                             "--wait-timeout", "20000"});
    ASSERT_TRUE(daemon.IsUp());
    AppPeer app(daemon.Socket());
    ProgramPeer program(daemon.Socket());
    DeviceHeader offer{};
    ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
    CallResult pendingWait;
    // With a limit of 20000 ms, this wait can't time out before the detach, so the error it ends
    // with must come from the detach.
    std::jthread waits([&] { pendingWait = program.Wait(AcceptOf(offer)); });
    CallResult frame;
    ASSERT_TRUE(program.StartReader(offer, &frame));
    CallResult pendingExchange;
    std::jthread exchanges([&] { pendingExchange = program.Exchange({}); });
    std::this_thread::sleep_for(200ms);  // lets both calls reach the daemon
    // Detach goes over the control handle, as the wait and reader handles are both busy with a
    // pending call.
    program.Control(IOCTL_DETACH);
    // Both results are written by the threads, so they may be read only after the joins. A detach
    // that left a call pending would hold the test up here.
    waits.join();
    exchanges.join();
    EXPECT_EQ(pendingWait.error, kErrorOperationAborted);
    EXPECT_EQ(pendingExchange.error, kErrorOperationAborted);
    // Detached: new calls fail at once; after attach the application is offered again.
    EXPECT_EQ(program.Wait(InitialWaitRequest()).error, kErrorOperationAborted);
    EXPECT_EQ(program.Exchange({}).error, kErrorOperationAborted);
    program.Control(IOCTL_ATTACH);
    DeviceHeader again{};
    ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &again));
    // The key is unchanged after the detach: it is the same open application, offered again.
    EXPECT_EQ(again.clientKey, offer.clientKey);
}

TEST_F(DaemonTest, AProgramThatVanishesOrStallsMidExchangeDoesNotStopTheApp) {
    for (const bool vanish : {true, false}) {
        SCOPED_TRACE(vanish ? "reader disconnects" : "reader stalls");
        TempFolder folder;
        // A stalled reader keeps its connection open, so there is no disconnect to notice; the
        // frame timeout is what bounds the wait for its picture.
        Daemon daemon(folder, With(kPattern, {"--frame-timeout", "300"}));
        ASSERT_TRUE(daemon.IsUp());
        AppPeer app(daemon.Socket());
        // Held by pointer so that it can be destroyed in mid-test, which closes its handles
        // together as the end of a program would.
        auto program = std::make_unique<ProgramPeer>(daemon.Socket());
        DeviceHeader offer{};
        ASSERT_TRUE(program->WaitForOffer(InitialWaitRequest(), &offer));
        std::jthread answer([&] { program->Wait(AcceptOf(offer)); });
        CallResult frame;
        ASSERT_TRUE(program->StartReader(offer, &frame));
        // The thread uses the program object, so it must have finished before the reset below
        // destroys that object.
        answer.join();
        // The reader holds a frame and never returns it.
        const std::vector<uint8_t> held = PayloadOf(frame);
        if (vanish) {
            program.reset();
        }
        AppPeer::Frame delivered;
        // The search is for the very frame the reader kept. It must reach the application with the
        // camera's picture and status 0, not be dropped.
        ASSERT_TRUE(app.WaitForFrame([&](const AppPeer::Frame& f) { return f.payload == held; },
                                     &delivered));
        EXPECT_EQ(delivered.header.frameStatus, 0u);
        // Counted after the held frame arrived, so the five further frames prove that the stream
        // goes on and didn't just release that one.
        const size_t count = app.FrameCount();
        std::vector<AppPeer::Frame> frames;
        EXPECT_TRUE(app.WaitForFrames(count + 5, &frames)) << "camera frames keep coming";
        if (vanish) {  // and the application is offered anew
            ProgramPeer next(daemon.Socket());
            DeviceHeader again{};
            ASSERT_TRUE(next.WaitForOffer(InitialWaitRequest(), &again));
            EXPECT_EQ(again.clientKey, offer.clientKey);
        }
    }
}

TEST_F(DaemonTest, AReaderWhoseApplicationHasGoneGets995) {
    Daemon daemon(m_folder, kPattern);
    ASSERT_TRUE(daemon.IsUp());
    auto app = std::make_unique<AppPeer>(daemon.Socket());
    ProgramPeer program(daemon.Socket());
    DeviceHeader offer{};
    ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
    CallResult frame;
    ASSERT_TRUE(program.StartReader(offer, &frame));
    app.reset();  // the application closes the camera
    // An exchange may still succeed with a frame already under way when the application closes, so
    // the loop goes on to the first error. The limit of 100 keeps a daemon that never reports one
    // from hanging the test.
    for (int i = 0; i < 100 && frame.error == kErrorSuccess; ++i) {
        frame = program.Exchange({});
    }
    EXPECT_EQ(frame.error, kErrorOperationAborted);
}

TEST_F(DaemonTest, TwoApplicationsGetThePicturesOfTheirOwnReaders) {
    Daemon daemon(m_folder, kPattern);
    ASSERT_TRUE(daemon.IsUp());
    AppPeer firstApp(daemon.Socket());
    AppPeer secondApp(daemon.Socket());
    ProgramPeer program(daemon.Socket());
    // A ProgramPeer has a single reader handle, so the second application's frames need another
    // peer. Both offers still go to the first one.
    ProgramPeer secondReader(daemon.Socket());
    DeviceHeader offers[2];
    ASSERT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offers[0]));
    // The accept of the first offer rides on the wait that fetches the second, so one wait handle
    // can serve several applications in turn.
    ASSERT_TRUE(program.WaitForOffer(AcceptOf(offers[0]), &offers[1]));
    ASSERT_NE(offers[0].clientKey, offers[1].clientKey);
    std::jthread answer([&] { program.Wait(AcceptOf(offers[1])); });

    // Each reader marks its pictures with its own byte.
    ProgramPeer* readers[2] = {&program, &secondReader};
    for (int i = 0; i < 2; ++i) {
        CallResult frame;
        ASSERT_TRUE(readers[i]->StartReader(offers[i], &frame));
        // The pictures are filled with 10 for the first offer and 11 for the second, so a mix-up
        // between readers shows in every byte.
        ASSERT_EQ(readers[i]->Exchange(std::vector<uint8_t>(kFrameLength, 10 + i)).error, 0u);
    }
    answer.join();
    for (AppPeer* app : {&firstApp, &secondApp}) {
        AppPeer::Frame delivered;
        ASSERT_TRUE(app->WaitForFrame(
            [](const AppPeer::Frame& f) { return f.header.frameStatus == kFrameFromProgram; },
            &delivered));
        // Either application may have been offered first, so the key in the delivered frame, not
        // the order of the peers, decides whether 10 or 11 is expected.
        const int reader = delivered.header.clientKey == offers[0].clientKey ? 0 : 1;
        EXPECT_EQ(delivered.payload, std::vector<uint8_t>(kFrameLength, 10 + reader));
    }
}

TEST_F(DaemonTest, BadRequestsGetErrorsAndEveryoneElseIsStillServed) {
    Daemon daemon(m_folder, kPattern);
    ASSERT_TRUE(daemon.IsUp());
    AppPeer app(daemon.Socket());
    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t capacity;
        uint32_t error;
    };
    std::vector<uint8_t> badSize = Bytes(MakeHeader());
    // This is the low byte of headerSize, turning 36 into 35 while the rest of the header stays
    // valid.
    badSize[0] = 35;
    // The last exchange is well formed and fails only because its key belongs to no application,
    // hence the aborted error and not the parameter error. The one before it claims 100 payload
    // bytes but ends after the header.
    const Case cases[] = {
        {"unknown code", 0x9C41E4FC, Bytes(MakeHeader()), 36, kErrorInvalidFunction},
        {"wait without a header", IOCTL_WAIT_FOR_CLIENT, {1, 2, 3}, 36, kErrorInvalidParameter},
        {"wait with a bad headerSize", IOCTL_WAIT_FOR_CLIENT, badSize, 36, kErrorInvalidParameter},
        {"wait with no room for an offer", IOCTL_WAIT_FOR_CLIENT, Bytes(MakeHeader()), 8,
         kErrorInvalidParameter},
        {"control without a header", IOCTL_ATTACH, {}, 0, kErrorInvalidParameter},
        {"exchange claiming more payload than it has", IOCTL_EXCHANGE_FRAME,
         Bytes(MakeHeader(1, 1, 1, 1, 0, 100)), 36, kErrorInvalidParameter},
        {"exchange for an application never offered", IOCTL_EXCHANGE_FRAME,
         Bytes(MakeHeader(1, 1, 424242, 1)), 36, kErrorOperationAborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens its own connection, so the outcome of one can't affect the next.
        VelmoraDevice device;
        ASSERT_TRUE(device.Open(daemon.Socket()));
        EXPECT_EQ(Call(device, c.code, c.input, c.capacity).error, c.error);
    }
    // Messages no client handle would send: an error reply, or the connection is closed.
    struct RawCase {
        const char* what;
        std::vector<uint8_t> message;
    };
    // Builds the bare request head as bytes. Lengths and flags can thus claim input that isn't
    // there, such as 9000 bytes in a window when nothing but the head is sent.
    auto head = [](uint32_t inputLength, uint32_t capacity, uint32_t flags, uint32_t window) {
        wire::RequestHead request{
            wire::kRequestMagic, IOCTL_EXCHANGE_FRAME, inputLength, capacity, flags, window};
        std::vector<uint8_t> bytes(sizeof(request));
        std::memcpy(bytes.data(), &request, sizeof(request));
        return bytes;
    };
    const RawCase raw[] = {
        {"garbage", std::vector<uint8_t>(100, 0xA5)},
        {"truncated head", {0x56, 0x4C, 0x4D}},
        {"a frame inline, larger than a message may be", std::vector<uint8_t>(70000, 0x56)},
        {"input in a window never sent", head(9000, 36, wire::kInputInWindow, 9000)},
        {"output capacity beyond the largest transfer", head(0, wire::kMaxTransfer + 1, 0, 0)},
    };
    for (const RawCase& c : raw) {
        SCOPED_TRACE(c.what);
        sockaddr_un address;
        unsigned addressLength = 0;
        ASSERT_TRUE(FillUnixAddress(daemon.Socket(), &address, &addressLength));
        UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        ASSERT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), addressLength), 0);
        ::send(fd.Get(), c.message.data(), c.message.size(), MSG_NOSIGNAL);
        // Zeroed first, so a reply too short to contain the error field reads as 0 and fails the
        // check.
        wire::ReplyHead reply{};
        const ssize_t got = ::recv(fd.Get(), &reply, sizeof(reply), 0);
        EXPECT_TRUE(got <= 0 || reply.error == kErrorInvalidParameter) << got;
    }

    // A connection that switches from application to program requests is refused.
    VelmoraDevice mixed;
    ASSERT_TRUE(mixed.Open(daemon.Socket()));
    // The first request settles what the connection is for. It must succeed, or the refusal that
    // follows would prove nothing about switching.
    ASSERT_EQ(Call(mixed, IOCTL_APP_RECEIVE_FRAME, Bytes(MakeHeader()), 36).error, 0u);
    EXPECT_EQ(Call(mixed, IOCTL_WAIT_FOR_CLIENT, Bytes(MakeHeader()), 36).error,
              kErrorInvalidParameter);

    // The daemon still serves the application and new programs.
    EXPECT_TRUE(daemon.IsRunning());
    const size_t count = app.FrameCount();
    std::vector<AppPeer::Frame> frames;
    EXPECT_TRUE(app.WaitForFrames(count + 3, &frames));
    ProgramPeer program(daemon.Socket());
    DeviceHeader offer{};
    EXPECT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
}

TEST_F(DaemonTest, ASecondRequestWhileOneIsPendingClosesOnlyThatConnection) {
    // No application: a wait request stays pending for the whole wait limit.
    Daemon daemon(m_folder,
                  {"--source", "pattern", "--size", "160x120", "--wait-timeout", "30000"});
    ASSERT_TRUE(daemon.IsUp());
    sockaddr_un address;
    unsigned addressLength = 0;
    ASSERT_TRUE(FillUnixAddress(daemon.Socket(), &address, &addressLength));
    // A raw socket is used because a second request has to go out before the first is answered,
    // while Call returns only with its result.
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), addressLength), 0);
    std::vector<uint8_t> message(sizeof(wire::RequestHead));
    const wire::RequestHead request{wire::kRequestMagic, IOCTL_WAIT_FOR_CLIENT, 36, 36, 0, 0};
    std::memcpy(message.data(), &request, sizeof(request));
    const std::vector<uint8_t> header = Bytes(InitialWaitRequest());
    // Head and header must leave in one send: SOCK_SEQPACKET keeps message boundaries, so two
    // sends would be two messages.
    message.insert(message.end(), header.begin(), header.end());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::send(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(message.size()));
    }
    uint8_t reply[64];
    // A return of 0 means the peer closed the connection. The 30000 ms limit rules out that a
    // timed-out first wait is answered before the close.
    EXPECT_EQ(::recv(fd.Get(), reply, sizeof(reply), 0), 0) << "closed without a reply";
    AppPeer app(daemon.Socket());  // everyone else is still served
    ProgramPeer program(daemon.Socket());
    DeviceHeader offer{};
    EXPECT_TRUE(program.WaitForOffer(InitialWaitRequest(), &offer));
}

TEST_F(DaemonTest, BadCommandLinesAreRefusedWithAMessage) {
    const std::string missing = m_folder.Path() + "/missing.y4m";
    const std::string odd = m_folder.Path() + "/odd.y4m";
    {
        // A readable Y4M file whose 100x100 size is the only thing wrong with it, unlike the
        // missing file. The block ends the writer before a daemon opens the file.
        Y4mInfo info;
        info.width = 100;
        info.height = 100;
        CY4mWriter writer(odd, info);
        std::vector<uint8_t> picture(info.FrameBytes(), 128);
        writer.WriteFrame(picture.data());
        writer.Commit();
    }
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Exit code 2 stands for arguments refused as such, and 1 for well-formed arguments whose
    // source can't be used.
    const Case cases[] = {
        {{"--size", "100x100"}, 2},  // not a row of the frame format table
        {{"--layout", "2"}, 2},
        {{"--source", "webcam"}, 2},
        {{"--fps", "0"}, 2},
        {{"--frames"}, 2},  // no value
        {{"--record", "mp4:x.mp4"}, 2},
        {{"--source", "y4m:" + missing}, 1},  // cannot be read
        {{"--source", "y4m:" + odd}, 1},      // not a camera size
        {{"--source", "image:" + missing}, 1},
        {{"--source", "camera:" + missing}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--socket", m_folder.Path() + "/s"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // If a bad command line were accepted, the daemon would keep running and the result would
        // be -1 after 30 seconds, which matches neither code.
        EXPECT_EQ(RunStagedProgram("velmorad", arguments, 30), c.exitCode) << c.arguments[0];
    }
    // The socket path: taken by a running daemon (which goes on serving), or not a socket.
    Daemon running(m_folder, kPattern);
    ASSERT_TRUE(running.IsUp());
    EXPECT_EQ(RunStagedProgram("velmorad", {"--socket", running.Socket()}, 30), 1);
    EXPECT_EQ(RunStagedProgram("velmorad", {"--socket", odd}, 30), 1);
    // A leftover socket file may be replaced, but an ordinary file at that path must survive the
    // refused start.
    EXPECT_TRUE(std::filesystem::exists(odd));
    ProgramPeer program(running.Socket());
    // A timeout, not a failed call, shows that the first daemon still answers at its path after
    // the second start on it was refused.
    EXPECT_EQ(program.Wait(InitialWaitRequest()).error, kErrorSemTimeout);
}

TEST_F(DaemonTest, APeerOfAnotherUserIsRefused) {
    // Only root can change to another user id in the child below.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    Daemon daemon(m_folder, kPattern);
    ASSERT_TRUE(daemon.IsUp());
    // Let the other user reach the socket file, so that only the credentials check refuses it.
    ASSERT_EQ(::chmod(m_folder.Path().c_str(), 0755), 0);
    // Connecting to a Unix socket takes write permission on its file and search permission on the
    // folder, hence both changes.
    ASSERT_EQ(::chmod(daemon.Socket().c_str(), 0666), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit on each path, so it runs no destructors: those of its copied
    // objects would kill the daemon and remove the folder still in use by the parent. The exit
    // code tells which step failed.
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        // Opened after the change of user, since the credentials of a Unix socket peer are those
        // it had when it connected.
        VelmoraDevice device;
        if (!device.Open(daemon.Socket())) {
            ::_exit(4);
        }
        const CallResult result = Call(device, IOCTL_WAIT_FOR_CLIENT, Bytes(MakeHeader()), 36);
        ::_exit(result.error == kErrorOperationAborted ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 4 (the client refuses a daemon of another user) cannot happen here: the daemon is root.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the daemon served another user";
    ProgramPeer program(daemon.Socket());
    // The daemon's own user still gets the ordinary timeout, so refusing the other one didn't
    // disturb the service.
    EXPECT_EQ(program.Wait(InitialWaitRequest()).error, kErrorSemTimeout);
}

}  // namespace
}  // namespace zorvik::velmora::testing
