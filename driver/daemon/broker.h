// The driver's side of the contract, without sockets: programs' wait requests and offers, the
// answers carried by the next wait request, the frame exchange of each accepted application with
// its reader, processing on/off, attach/detach, and the delivery of every frame to the
// applications. All calls come from the daemon's one event-loop thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "driver/client/velmora_device.h"
#include "driver/client/velmora_peer.h"
#include "driver/daemon/application.h"
#include "driver/daemon/frame_bytes.h"

namespace zorvik::velmora {

using Clock = std::chrono::steady_clock;
using ConnectionId = uint64_t;

struct BrokerLimits {
    // A wait request (or an application's frame request) without news ends with 121 after this.
    std::chrono::milliseconds waitTimeout{3000};
    // An application waits at most this long for its reader's picture, then gets the camera
    // frame unchanged; a slow or dead program never stalls it longer.
    std::chrono::milliseconds frameTimeout{500};
    // An offer unanswered, or an accepted application whose reader never comes, is taken back.
    std::chrono::milliseconds answerTimeout{10000};
    // A camera that can wait (a file or a synthetic one) is held back while a reader has its
    // fill of waiting frames, so that no frame is dropped; a live camera cannot wait, and the
    // oldest waiting frame is dropped instead.
    bool cameraWaits = false;
};

// Where the broker's replies go: the daemon sends them on the connection.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    // The reply to the pending request of `connection`: `first` then `second` bytes.
    virtual void Reply(ConnectionId connection, uint32_t error, std::span<const uint8_t> first,
                       std::span<const uint8_t> second) = 0;
};

class Broker {
public:
    Broker(BrokerLimits limits, ReplySink& replies, pid_t ownProcessId);
    ~Broker();

    void AddConnection(ConnectionId connection, pid_t peerProcessId);
    void RemoveConnection(ConnectionId connection, Clock::time_point now);

    // One request of a connection. False when the connection broke the protocol (a second
    // request while one is pending) and must be closed.
    bool HandleRequest(ConnectionId connection, PeerRequest&& request, Clock::time_point now);

    // Whether the connection's last request is still unanswered.
    bool HasPendingRequest(ConnectionId connection) const;

    // An application inside the daemon; returns its key.
    uint32_t AddApplication(std::unique_ptr<Application> application, Clock::time_point now);

    // False while a camera that can wait must hold its next frame back (a reader is behind).
    bool IsReadyForCameraFrame() const;

    // The camera's next frame.
    void OnCameraFrame(const FrameBytes& frame, Clock::time_point now);

    // Completes whatever has run out of time.
    void OnTimer(Clock::time_point now);
    std::optional<Clock::time_point> NextDeadline() const;

    size_t ApplicationCount() const { return m_apps.size(); }
    bool HasHadApplications() const { return m_nextKey != kFirstKey; }

    // Finishes and drops every application inside the daemon (at shut-down).
    void FinishApplications();

private:
    static constexpr uint32_t kFirstKey = 1;
    // At most this many frames wait for a busy reader; beyond, the camera is held back when it
    // can wait, else the oldest is dropped (a program slower than a live camera gets every n-th
    // frame, with a short delay).
    static constexpr size_t kQueuedFramesLimit = 3;
    // Frames delivered to an application on a connection wait for it to ask, in order. A camera
    // that can wait is held back while an application that keeps asking has this many; the
    // frames a reader still owes it (at most the one in flight and the queued ones) come on top.
    // An application that has not asked within the frame time limit is behind: for it, as for
    // any application of a live camera, only this many of the newest frames are kept.
    static constexpr size_t kOutboxLimit = kQueuedFramesLimit + 1;

    enum class Pending { kNone, kWait, kExchange, kAppFrame };
    enum class Role { kUnknown, kProgram, kApplication };
    enum class Claim { kFree, kOffered, kClaimed, kBound };

    struct Offer {
        uint32_t key;
        uint32_t tag;
    };
    struct Connection {
        pid_t pid = 0;
        Role role = Role::kUnknown;
        Pending pending = Pending::kNone;
        uint32_t capacity = 0;
        Clock::time_point deadline{};
        uint32_t appKey = 0;  // reader: its application; application: itself
        std::optional<Offer> outstandingOffer;
    };
    struct Program {
        int connections = 0;
        bool processingOn = true;
        bool detached = false;
    };
    struct InFlight {
        FrameBytes frame;
        bool awaitingReturn = false;
        Clock::time_point deadline{};
    };
    struct Held {
        FrameBytes frame;
        bool delivered = false;
    };
    struct Outgoing {
        FrameBytes frame;
        bool fromProgram = false;
        uint32_t number = 0;  // the application's count of delivered frames with this one
    };
    struct App {
        uint32_t key = 0;
        uint32_t pid = 0;
        std::unique_ptr<Application> inside;  // null for an application on a connection
        ConnectionId connection = 0;
        Claim claim = Claim::kFree;
        ConnectionId claimant = 0;  // the offered waiter, or the bound reader
        pid_t claimProgram = 0;     // the program that accepted
        uint32_t tag = 0;
        Clock::time_point claimDeadline{};
        std::set<ConnectionId> declinedBy;
        std::optional<InFlight> inFlight;  // handed to the reader, not yet answered
        // Camera frames that came while the reader was busy: all of them not yet delivered (they
        // wait, in order, for the reader) or all delivered already (the reader gets the newest).
        std::deque<Held> queued;
        // Delivery to an application on a connection: the frames it has not taken yet.
        std::deque<Outgoing> outbox;
        // Its last request for a frame, or the last frame sent to it: the time limit for asking
        // (again) runs from there.
        Clock::time_point servedAt{};
        bool behind = false;  // it left a full outbox unasked past the time limit
        uint32_t delivered = 0;
    };

    void HandleControl(Connection& c, ConnectionId id, const PeerRequest& request,
                       Clock::time_point now);
    void HandleWait(Connection& c, ConnectionId id, const PeerRequest& request,
                    Clock::time_point now);
    void HandleExchange(Connection& c, ConnectionId id, PeerRequest&& request,
                        Clock::time_point now);
    void HandleAppFrame(Connection& c, ConnectionId id, const PeerRequest& request,
                        Clock::time_point now);

    void ReadAnswer(Connection& waiter, ConnectionId id, const DeviceHeader& answer,
                    Clock::time_point now);
    void MatchOffers(Clock::time_point now);
    App* BindReader(Connection& reader, ConnectionId id, const DeviceHeader& header,
                    uint32_t* error);
    void TakeReturn(App& app, const Connection& reader, PeerRequest& request,
                    const DeviceHeader& header, Clock::time_point now);
    void HandToReader(App& app, ConnectionId readerId, const FrameBytes& frame,
                      bool alreadyDelivered, Clock::time_point now);
    void Deliver(App& app, const FrameBytes& frame, bool fromProgram, Clock::time_point now);
    void SendAppFrame(App& app, ConnectionId id, Clock::time_point now);
    void DeliverHeldFrames(App& app, Clock::time_point now);
    void HandQueuedFrame(App& app, ConnectionId readerId, Clock::time_point now);
    bool HoldsCameraBack(const App& app) const;
    void Release(App& app, Clock::time_point now);
    void Detach(pid_t program, Clock::time_point now);
    void RemoveApp(uint32_t key);
    void RemoveFinishedApps();

    void Fail(ConnectionId id, uint32_t error);
    void ReplyHeader(ConnectionId id, const DeviceHeader& header, const FrameBytes* frame);
    Program& ProgramOf(const Connection& c);
    pid_t PidOf(ConnectionId id) const;
    App* FindApp(uint32_t key);
    App* BoundApp(const Connection& reader, ConnectionId id);

    BrokerLimits m_limits;
    ReplySink& m_replies;
    pid_t m_ownPid;
    std::map<ConnectionId, Connection> m_connections;
    std::map<pid_t, Program> m_programs;
    std::map<uint32_t, App> m_apps;
    uint32_t m_nextKey = kFirstKey;
    uint32_t m_nextTag = 1;
};

}  // namespace zorvik::velmora
