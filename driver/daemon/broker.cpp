/*
 * Matches video applications with the programs that process their frames, and carries each camera
 * frame from one to the other and back. An application's claim moves from free to offered, claimed
 * and bound: MatchOffers offers it to a waiting connection, the next wait or the first exchange
 * accepts it, and exchanges then hand out frames and bring back pictures. Requests that cannot be
 * answered yet stay pending on their connection until a frame, a timer or a removal answers them
 * through m_replies. The caller passes the time into these calls and runs OnTimer at NextDeadline.
 * If a picture is late or unusable, the camera frame goes to the application unchanged.
 */
#include "driver/daemon/broker.h"

#include <cstring>

#include "driver/client/byte_view.h"
#include "driver/client/velmora_wire.h"

namespace zorvik::velmora {

namespace {

constexpr uint32_t kHeaderSize = sizeof(DeviceHeader);
constexpr uint32_t kNobody = 0xFFFFFFFF;

// The request's header, when the input starts with a well-formed one.
bool ReadHeader(const PeerRequest& request, DeviceHeader* header) {
    if (request.input.size() < kHeaderSize) {
        return false;
    }
    std::memcpy(header, request.input.data(), kHeaderSize);
    return header->headerSize == kHeaderSize;
}

void KeepEarliest(std::optional<Clock::time_point>& earliest, Clock::time_point candidate) {
    if (!earliest || candidate < *earliest) {
        earliest = candidate;
    }
}

}  // namespace

Broker::Broker(BrokerLimits limits, ReplySink& replies, pid_t ownProcessId)
    : m_limits(limits), m_replies(replies), m_ownPid(ownProcessId) {}

// Finishing applications can still answer a waiting reader, so the ReplySink must outlive the
// broker.
Broker::~Broker() {
    FinishApplications();
}

// Call this once per connection: the count in m_programs is taken down once in RemoveConnection,
// and a program's entry lives as long as that count is above zero.
void Broker::AddConnection(ConnectionId connection, pid_t peerProcessId) {
    m_connections[connection].pid = peerProcessId;
    ++m_programs[peerProcessId].connections;
}

void Broker::RemoveConnection(ConnectionId id, Clock::time_point now) {
    auto found = m_connections.find(id);
    if (found == m_connections.end()) {
        return;
    }
    const Connection c = found->second;
    // The connection leaves the map before anything is released, so the MatchOffers below cannot
    // offer an application to it.
    m_connections.erase(found);
    if (c.role == Role::kApplication) {
        RemoveApp(c.appKey);
    }
    for (auto& [key, app] : m_apps) {
        app.declinedBy.erase(id);
        // `claimant` names a connection only in these two states. A claimed application belongs to
        // a process, so it survives the closing of the waiter that accepted it and is freed by its
        // deadline if no reader comes.
        if ((app.claim == Claim::kBound || app.claim == Claim::kOffered) && app.claimant == id) {
            Release(app, now);  // the reader or the offered waiter has gone
        }
    }
    auto program = m_programs.find(c.pid);
    if (program != m_programs.end() && --program->second.connections == 0) {
        // The detached and processing settings go with the program's last connection; a later
        // connection from the same process id starts afresh.
        m_programs.erase(program);
    }
    MatchOffers(now);
    RemoveFinishedApps();
}

bool Broker::HasPendingRequest(ConnectionId id) const {
    auto found = m_connections.find(id);
    return found != m_connections.end() && found->second.pending != Pending::kNone;
}

bool Broker::HandleRequest(ConnectionId id, PeerRequest&& request, Clock::time_point now) {
    auto found = m_connections.find(id);
    // A connection has one request open at a time; a second one before the reply is refused with
    // false, and no reply is sent for it.
    if (found == m_connections.end() || found->second.pending != Pending::kNone) {
        return false;
    }
    Connection& c = found->second;
    const bool fromApplication = request.code == IOCTL_APP_RECEIVE_FRAME;
    const Role role = fromApplication ? Role::kApplication : Role::kProgram;
    // The first accepted request fixes the role, so one connection cannot act as both application
    // and program. An unknown code leaves an undecided connection undecided.
    if (c.role != Role::kUnknown && c.role != role) {
        Fail(id, kErrorInvalidParameter);
        return true;
    }
    switch (request.code) {
        case IOCTL_WAIT_FOR_CLIENT:
            c.role = role;
            HandleWait(c, id, request, now);
            break;
        case IOCTL_EXCHANGE_FRAME:
            c.role = role;
            HandleExchange(c, id, std::move(request), now);
            break;
        case IOCTL_ATTACH:
        case IOCTL_DETACH:
        case IOCTL_PROCESSING_ON:
        case IOCTL_PROCESSING_OFF:
            c.role = role;
            HandleControl(c, id, request, now);
            break;
        case IOCTL_APP_RECEIVE_FRAME:
            // The role is not set here, because HandleAppFrame takes kUnknown as the sign that it
            // must create the application.
            HandleAppFrame(c, id, request, now);
            break;
        default:
            Fail(id, kErrorInvalidFunction);
            break;
    }
    // Finished applications are removed only now, since the handlers above hold App pointers that
    // an erase would leave dangling.
    RemoveFinishedApps();
    return true;
}

void Broker::HandleControl(Connection& c, ConnectionId id, const PeerRequest& request,
                           Clock::time_point now) {
    DeviceHeader header;
    if (!ReadHeader(request, &header)) {
        Fail(id, kErrorInvalidParameter);
        return;
    }
    Program& program = ProgramOf(c);
    switch (request.code) {
        case IOCTL_ATTACH:
            program.detached = false;
            break;
        case IOCTL_DETACH:
            // Detach answers the program's pending waits and exchanges, but this connection has
            // none pending, so it gets just the one reply below.
            Detach(c.pid, now);
            break;
        case IOCTL_PROCESSING_ON:
            program.processingOn = true;
            break;
        case IOCTL_PROCESSING_OFF:
            program.processingOn = false;
            // Frames waiting for this program's pictures go out unchanged now.
            for (auto& [key, app] : m_apps) {
                if (app.claim == Claim::kBound && PidOf(app.claimant) == c.pid) {
                    DeliverHeldFrames(app, now);
                }
            }
            break;
    }
    m_replies.Reply(id, kErrorSuccess, {}, {});
}

// A wait does two jobs: its header answers the offer sent by the previous reply, and the request
// then stays open for the next offer.
void Broker::HandleWait(Connection& c, ConnectionId id, const PeerRequest& request,
                        Clock::time_point now) {
    DeviceHeader answer;
    if (!ReadHeader(request, &answer) || request.outputCapacity < kHeaderSize) {
        Fail(id, kErrorInvalidParameter);
        return;
    }
    if (ProgramOf(c).detached) {
        c.outstandingOffer.reset();
        Fail(id, kErrorOperationAborted);
        return;
    }
    // The answer is settled before the matching below, so an application declined here can go to
    // another waiter in the same call.
    ReadAnswer(c, id, answer, now);
    c.pending = Pending::kWait;
    // Capacity and deadline are stored before MatchOffers, which may answer this wait at once.
    c.capacity = request.outputCapacity;
    c.deadline = now + m_limits.waitTimeout;
    MatchOffers(now);
}

void Broker::ReadAnswer(Connection& waiter, ConnectionId id, const DeviceHeader& answer,
                        Clock::time_point now) {
    if (!waiter.outstandingOffer) {
        return;  // a repeated answer to an offer already settled
    }
    const Offer offer = *waiter.outstandingOffer;
    waiter.outstandingOffer.reset();
    App* app = FindApp(offer.key);
    // The tag shows whether this is still the same offer: if the application was released and
    // offered again, it carries a newer tag and the old answer no longer counts.
    if (app == nullptr || app->claim != Claim::kOffered || app->claimant != id ||
        app->tag != offer.tag) {
        return;  // the application has gone, or the offer was taken back
    }
    // All three words must be echoed. For an offer with tag 7, key 3 and process 500, an answer
    // with tag 6 is a decline even if the rest matches.
    const bool accepted = answer.offerTag == offer.tag && answer.clientKey == offer.key &&
                          answer.clientProcessId == app->pid;
    if (accepted) {
        app->claim = Claim::kClaimed;
        app->claimant = 0;
        app->claimProgram = waiter.pid;
        // Accepting only reserves the application. The program's reader must bind it before this
        // deadline, or OnTimer frees it.
        app->claimDeadline = now + m_limits.answerTimeout;
    } else {
        // The refusal is kept per connection, so another waiter of the same program can still be
        // offered this application.
        app->declinedBy.insert(id);
        app->claim = Claim::kFree;
        app->claimant = 0;
    }
}

// Gives each free application to the first suitable waiter. An offer uses up the wait it answers,
// so with two free applications and one waiter the second stays free until another wait arrives.
// Call this after anything that frees an application or adds a waiter.
void Broker::MatchOffers(Clock::time_point now) {
    for (auto& [key, app] : m_apps) {
        if (app.claim != Claim::kFree) {
            continue;
        }
        for (auto& [id, c] : m_connections) {
            if (c.pending != Pending::kWait || app.declinedBy.count(id) != 0 ||
                ProgramOf(c).detached) {
                continue;
            }
            app.claim = Claim::kOffered;
            app.claimant = id;
            app.tag = m_nextTag++;
            app.claimDeadline = now + m_limits.answerTimeout;
            c.pending = Pending::kNone;
            c.outstandingOffer = Offer{app.key, app.tag};
            DeviceHeader offer{kHeaderSize, 0, app.pid, kNobody, app.key, 0, 0, app.tag, 0};
            ReplyHeader(id, offer, nullptr);
            break;
        }
    }
}

void Broker::HandleExchange(Connection& c, ConnectionId id, PeerRequest&& request,
                            Clock::time_point now) {
    DeviceHeader header;
    // ReadHeader runs first and guarantees at least kHeaderSize bytes, so the subtraction cannot
    // wrap: a 100-byte input allows a payload of at most 64.
    if (!ReadHeader(request, &header) ||
        header.payloadLength > request.input.size() - kHeaderSize) {
        Fail(id, kErrorInvalidParameter);
        return;
    }
    if (ProgramOf(c).detached) {
        Fail(id, kErrorOperationAborted);
        return;
    }
    App* app = nullptr;
    // Key 0 means that this connection has not bound an application yet. The first exchange only
    // binds, and its payload is ignored; later ones return the picture for the frame handed out
    // before.
    if (c.appKey == 0) {
        uint32_t error = kErrorSuccess;
        app = BindReader(c, id, header, &error);
        if (app == nullptr) {
            Fail(id, error);
            return;
        }
    } else {
        if (header.clientKey != c.appKey) {
            Fail(id, kErrorInvalidParameter);
            return;
        }
        // The connection keeps its key after the application is released, so its later exchanges
        // end here and the program needs a new connection to bind again.
        app = BoundApp(c, id);
        if (app == nullptr) {
            Fail(id, kErrorOperationAborted);  // the application has gone or was taken back
            return;
        }
        TakeReturn(*app, c, request, header, now);
    }
    // Pending state and capacity must be in place before HandQueuedFrame, which may answer
    // straight away and clear the pending state again.
    c.pending = Pending::kExchange;
    c.capacity = request.outputCapacity;
    HandQueuedFrame(*app, id, now);
}

void Broker::HandQueuedFrame(App& app, ConnectionId readerId, Clock::time_point now) {
    if (app.queued.empty()) {
        return;  // the next camera frame goes to the reader
    }
    Held next;
    // Undelivered frames go out one by one in camera order, because the application still waits
    // for each. Once they are delivered, older ones are only a backlog.
    if (!app.queued.front().delivered) {
        next = std::move(app.queued.front());  // the oldest frame the application waits for
        app.queued.pop_front();
    } else {
        next = std::move(app.queued.back());  // the application has them all: the newest
        app.queued.clear();
    }
    HandToReader(app, readerId, next.frame, next.delivered, now);
}

Broker::App* Broker::BindReader(Connection& reader, ConnectionId id, const DeviceHeader& header,
                                uint32_t* error) {
    App* app = FindApp(header.clientKey);
    if (app == nullptr) {
        *error = kErrorOperationAborted;
        return nullptr;
    }
    // A program starts the reader as soon as it accepts, before its next wait carries the
    // answer: a reader of the offered program is itself the acceptance.
    const bool acceptedBefore = app->claim == Claim::kClaimed && app->claimProgram == reader.pid;
    const bool offeredToProgram =
        app->claim == Claim::kOffered && PidOf(app->claimant) == reader.pid;
    // Tag and process id tie the reader to this very offer, so a reader started for an earlier
    // offer of the same application is refused.
    if (!(acceptedBefore || offeredToProgram) || app->tag != header.offerTag ||
        app->pid != header.clientProcessId) {
        *error = kErrorInvalidParameter;
        return nullptr;
    }
    if (offeredToProgram) {
        // The binding has settled the offer, so the answer in the waiter's next request must find
        // nothing left to accept or decline.
        m_connections[app->claimant].outstandingOffer.reset();
    }
    app->claim = Claim::kBound;
    // The claim moves from the waiting connection to the reader, so from now on closing the reader
    // releases it.
    app->claimant = id;
    app->claimProgram = reader.pid;
    reader.appKey = app->key;
    return app;
}

void Broker::TakeReturn(App& app, const Connection& reader, PeerRequest& request,
                        const DeviceHeader& header, Clock::time_point now) {
    if (!app.inFlight) {
        return;
    }
    // The entry is taken out before delivery, so one handed-out frame is settled by at most one
    // return.
    const InFlight sent = std::move(*app.inFlight);
    app.inFlight.reset();
    if (!sent.awaitingReturn) {
        return;  // the application has had this frame already
    }
    const uint32_t length = sent.frame.Length();
    // A picture must have exactly the size of the frame it replaces: for 3686400 bytes the input
    // has to be 3686436 with the header. Anything else, an empty payload included, counts as no
    // picture.
    const bool hasPicture = header.payloadLength != 0 && header.payloadLength == length &&
                            request.input.size() == size_t{kHeaderSize} + length;
    if (hasPicture && m_programs[reader.pid].processingOn) {
        FrameBytes picture(std::move(request.input), kHeaderSize);
        picture.StampLike(sent.frame);
        Deliver(app, picture, true, now);
    } else {
        // Without a usable picture the application still gets the original, so it does not lose
        // the frame.
        Deliver(app, sent.frame, false, now);
    }
}

void Broker::HandToReader(App& app, ConnectionId readerId, const FrameBytes& frame,
                          bool alreadyDelivered, Clock::time_point now) {
    Connection& reader = m_connections[readerId];
    reader.pending = Pending::kNone;
    DeviceHeader header{kHeaderSize, 0, app.pid, kNobody, app.key, 0, 1, app.tag, frame.Length()};
    // The sum is made in size_t so that it cannot wrap at 32 bits. A header-only reply still
    // states the frame's length, and no return is expected for it.
    if (size_t{kHeaderSize} + frame.Length() > reader.capacity) {
        // The frame does not fit: the header alone tells the reader how large to grow.
        header.frameCount = 0;
        ReplyHeader(readerId, header, nullptr);
        if (!alreadyDelivered) {
            Deliver(app, frame, false, now);
        }
        return;
    }
    ReplyHeader(readerId, header, &frame);
    // With processing off no picture will be used, so the application gets the frame now instead
    // of waiting for a return.
    if (!alreadyDelivered && !m_programs[reader.pid].processingOn) {
        Deliver(app, frame, false, now);
        alreadyDelivered = true;
    }
    // The entry is made even for a delivered frame. Its false awaitingReturn tells TakeReturn to
    // drop the picture, which would otherwise reach the application as a second copy.
    app.inFlight = InFlight{frame, !alreadyDelivered, now + m_limits.frameTimeout};
}

void Broker::HandleAppFrame(Connection& c, ConnectionId id, const PeerRequest& request,
                            Clock::time_point now) {
    DeviceHeader header;
    if (!ReadHeader(request, &header) || request.outputCapacity < kHeaderSize) {
        Fail(id, kErrorInvalidParameter);
        return;
    }
    // Only the first well-formed request creates the application; a malformed one leaves the
    // connection without a role and free to try again.
    if (c.role == Role::kUnknown) {
        c.role = Role::kApplication;
        c.appKey = m_nextKey++;
        App& app = m_apps[c.appKey];
        app.key = c.appKey;
        app.pid = static_cast<uint32_t>(c.pid);
        app.connection = id;
        MatchOffers(now);
    }
    App* app = FindApp(c.appKey);
    c.pending = Pending::kAppFrame;
    c.capacity = request.outputCapacity;
    c.deadline = now + m_limits.waitTimeout;
    if (app != nullptr) {
        // Asking for a frame counts as keeping up: it restarts the time OnTimer measures and ends
        // the `behind` state.
        app->servedAt = now;
        app->behind = false;
        if (!app->outbox.empty()) {
            SendAppFrame(*app, id, now);
        }
    }
}

void Broker::SendAppFrame(App& app, ConnectionId id, Clock::time_point now) {
    Connection& c = m_connections[id];
    c.pending = Pending::kNone;
    const Outgoing& next = app.outbox.front();
    DeviceHeader header{kHeaderSize, 0,       app.pid,
                        kNobody,     app.key, next.fromProgram ? kFrameFromProgram : 0,
                        next.number, 0,       next.frame.Length()};
    if (size_t{kHeaderSize} + next.frame.Length() > c.capacity) {
        ReplyHeader(id, header, nullptr);  // the frame stays for a larger buffer
        return;
    }
    // The reply goes out before the pop, because `next` refers to the entry that pop_front
    // destroys.
    ReplyHeader(id, header, &next.frame);
    app.outbox.pop_front();
    app.servedAt = now;
}

void Broker::Deliver(App& app, const FrameBytes& frame, bool fromProgram, Clock::time_point now) {
    // The number counts frames dropped from the outbox too, so an application that falls behind
    // sees a gap in the numbers.
    ++app.delivered;
    if (app.inside) {
        if (!app.inside->IsFinished()) {
            app.inside->Deliver(frame, fromProgram);
        }
        return;
    }
    app.outbox.push_back(Outgoing{frame, fromProgram, app.delivered});
    // IsReadyForCameraFrame stops new frames at kOutboxLimit, but frames held for the reader can
    // still arrive all at once. The doubled limit leaves room for them.
    const bool keepsAll = m_limits.cameraWaits && !app.behind;
    if (app.outbox.size() > (keepsAll ? 2 * kOutboxLimit : kOutboxLimit)) {
        app.outbox.pop_front();  // the oldest frame it has not taken
    }
    auto c = m_connections.find(app.connection);
    // An application already waiting gets the oldest outbox entry at once.
    if (c != m_connections.end() && c->second.pending == Pending::kAppFrame) {
        SendAppFrame(app, app.connection, now);
    }
}

// Sends the application the frames it still waits for, unchanged: the one in flight first, then
// the queued ones, which keeps camera order. The entries stay but are marked delivered, so the
// reader can still be given a frame while its picture is no longer forwarded.
void Broker::DeliverHeldFrames(App& app, Clock::time_point now) {
    if (app.inFlight && app.inFlight->awaitingReturn) {
        app.inFlight->awaitingReturn = false;
        Deliver(app, app.inFlight->frame, false, now);
    }
    for (Held& held : app.queued) {
        if (!held.delivered) {
            held.delivered = true;
            Deliver(app, held.frame, false, now);
        }
    }
}

bool Broker::HoldsCameraBack(const App& app) const {
    // Applications inside the daemon take frames during Deliver and use no outbox, so they do not
    // hold the camera back.
    return !app.inside && !app.behind && app.outbox.size() >= kOutboxLimit;
}

bool Broker::IsReadyForCameraFrame() const {
    if (!m_limits.cameraWaits) {
        return true;
    }
    for (const auto& [key, app] : m_apps) {
        const bool waitingForPicture = app.inFlight && app.inFlight->awaitingReturn;
        // With the queue full of undelivered frames, one more would push out a frame that the
        // application has not received, so the camera has to wait.
        if (waitingForPicture && app.queued.size() >= kQueuedFramesLimit &&
            !app.queued.back().delivered) {
            return false;
        }
        if (HoldsCameraBack(app)) {
            return false;
        }
    }
    return true;
}

void Broker::OnCameraFrame(const FrameBytes& frame, Clock::time_point now) {
    for (auto& [key, app] : m_apps) {
        // An application that is merely offered or claimed has no reader yet, so it gets the
        // camera frame directly.
        if (app.claim != Claim::kBound) {
            Deliver(app, frame, false, now);
            continue;
        }
        // The lookup finds an existing entry, because RemoveConnection releases a bound
        // application when its reader goes.
        Connection& reader = m_connections[app.claimant];
        bool delivered = false;
        if (!m_programs[reader.pid].processingOn) {
            Deliver(app, frame, false, now);
            delivered = true;
        }
        if (reader.pending == Pending::kExchange) {
            HandToReader(app, app.claimant, frame, delivered, now);
            continue;
        }
        // The reader is busy. The application waits for its picture of the frame in flight;
        // otherwise (the reader is late, or growing its buffers) it gets this frame at once.
        const bool waitingForPicture = app.inFlight && app.inFlight->awaitingReturn;
        if (!delivered && !waitingForPicture) {
            Deliver(app, frame, false, now);
            delivered = true;
        }
        if (delivered) {
            app.queued.clear();  // the reader only needs the newest of these
        } else if (app.queued.size() == kQueuedFramesLimit) {
            // The oldest undelivered frame is given up here. A caller that asks
            // IsReadyForCameraFrame first, with cameraWaits set, does not get this far.
            app.queued.pop_front();
        }
        // Example: while the reader works on frame 1, frames 2 and 3 are queued undelivered. Its
        // next exchange delivers picture 1 and is answered with frame 2.
        app.queued.push_back(Held{frame, delivered});
    }
    RemoveFinishedApps();
}

void Broker::OnTimer(Clock::time_point now) {
    for (auto& [id, c] : m_connections) {
        // Waits and application requests time out, but a pending exchange does not: it ends with a
        // frame, a detach or the removal of the application.
        if ((c.pending == Pending::kWait || c.pending == Pending::kAppFrame) && c.deadline <= now) {
            c.pending = Pending::kNone;
            m_replies.Reply(id, kErrorSemTimeout, {}, {});
        }
    }
    bool released = false;
    for (auto& [key, app] : m_apps) {
        if (app.inFlight && app.inFlight->awaitingReturn && app.inFlight->deadline <= now) {
            // The entry in flight stays, so a picture that comes after the deadline is recognised
            // in TakeReturn and dropped.
            DeliverHeldFrames(app, now);
        }
        if (m_limits.cameraWaits && HoldsCameraBack(app) &&
            app.servedAt + m_limits.frameTimeout <= now) {
            app.behind = true;  // the camera goes on without it; it keeps the newest frames
            while (app.outbox.size() > kOutboxLimit) {
                app.outbox.pop_front();
            }
        }
        if ((app.claim == Claim::kOffered || app.claim == Claim::kClaimed) &&
            app.claimDeadline <= now) {
            // Running out of time is not a refusal: the connection is not added to declinedBy and
            // can be offered this application again on its next wait.
            Release(app, now);
            released = true;
        }
    }
    if (released) {
        MatchOffers(now);
    }
    RemoveFinishedApps();
}

// The conditions must mirror those in OnTimer. A deadline missing here would be served late, and
// one that OnTimer does not clear would wake the caller again and again. Empty when nothing is
// timed.
std::optional<Clock::time_point> Broker::NextDeadline() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& [id, c] : m_connections) {
        if (c.pending == Pending::kWait || c.pending == Pending::kAppFrame) {
            KeepEarliest(earliest, c.deadline);
        }
    }
    for (const auto& [key, app] : m_apps) {
        if (app.inFlight && app.inFlight->awaitingReturn) {
            KeepEarliest(earliest, app.inFlight->deadline);
        }
        if (m_limits.cameraWaits && HoldsCameraBack(app)) {
            KeepEarliest(earliest, app.servedAt + m_limits.frameTimeout);
        }
        if (app.claim == Claim::kOffered || app.claim == Claim::kClaimed) {
            KeepEarliest(earliest, app.claimDeadline);
        }
    }
    return earliest;
}

// Returns a claimed application to the free state. Held frames go out before the queue is cleared,
// or the application would lose them. declinedBy is kept, so waiters that refused are not asked
// again. Callers run MatchOffers afterwards to find a new program.
void Broker::Release(App& app, Clock::time_point now) {
    DeliverHeldFrames(app, now);
    app.inFlight.reset();
    app.queued.clear();
    if (app.claim == Claim::kOffered) {
        // The waiter may already have left the map, as when RemoveConnection calls this, so it is
        // looked up without creating an entry.
        auto waiter = m_connections.find(app.claimant);
        if (waiter != m_connections.end()) {
            waiter->second.outstandingOffer.reset();
        }
    }
    app.claim = Claim::kFree;
    app.claimant = 0;
    app.claimProgram = 0;
}

void Broker::Detach(pid_t program, Clock::time_point now) {
    // The flag is set first, so the MatchOffers at the end cannot offer the freed applications to
    // the program that is detaching.
    m_programs[program].detached = true;
    for (auto& [id, c] : m_connections) {
        if (c.pid == program && (c.pending == Pending::kWait || c.pending == Pending::kExchange)) {
            c.pending = Pending::kNone;
            m_replies.Reply(id, kErrorOperationAborted, {}, {});
        }
    }
    for (auto& [key, app] : m_apps) {
        // A claimed application is matched by process id, the other two states through the
        // connection that holds them.
        const bool ofProgram = (app.claim == Claim::kClaimed && app.claimProgram == program) ||
                               ((app.claim == Claim::kBound || app.claim == Claim::kOffered) &&
                                PidOf(app.claimant) == program);
        if (ofProgram) {
            Release(app, now);
        }
    }
    MatchOffers(now);
}

uint32_t Broker::AddApplication(std::unique_ptr<Application> application, Clock::time_point now) {
    const uint32_t key = m_nextKey++;
    App& app = m_apps[key];
    app.key = key;
    // An application inside the daemon is offered under the daemon's own process id, and the
    // reader has to echo it when binding.
    app.pid = static_cast<uint32_t>(m_ownPid);
    app.inside = std::move(application);
    MatchOffers(now);
    return key;
}

void Broker::RemoveApp(uint32_t key) {
    auto found = m_apps.find(key);
    if (found == m_apps.end()) {
        return;
    }
    App& app = found->second;
    if (app.claim == Claim::kBound) {
        auto reader = m_connections.find(app.claimant);
        // An exchange has no time limit, so without this reply the reader would wait forever for a
        // frame. An open offer needs no such step, because ReadAnswer finds the key gone.
        if (reader != m_connections.end() && reader->second.pending == Pending::kExchange) {
            reader->second.pending = Pending::kNone;
            m_replies.Reply(app.claimant, kErrorOperationAborted, {}, {});
        }
    }
    if (app.inside) {
        // Finish has to come before the erase below, which destroys the application.
        app.inside->Finish();
    }
    m_apps.erase(found);
}

// Keys are collected first, because RemoveApp erases from m_apps and would invalidate the iterator
// of a loop over it.
void Broker::RemoveFinishedApps() {
    std::vector<uint32_t> finished;
    for (const auto& [key, app] : m_apps) {
        if (app.inside && app.inside->IsFinished()) {
            finished.push_back(key);
        }
    }
    for (uint32_t key : finished) {
        RemoveApp(key);
    }
}

void Broker::FinishApplications() {
    std::vector<uint32_t> inside;
    for (const auto& [key, app] : m_apps) {
        if (app.inside) {
            inside.push_back(key);
        }
    }
    for (uint32_t key : inside) {
        RemoveApp(key);
    }
}

void Broker::Fail(ConnectionId id, uint32_t error) {
    m_replies.Reply(id, error, {}, {});
}

void Broker::ReplyHeader(ConnectionId id, const DeviceHeader& header, const FrameBytes* frame) {
    m_replies.Reply(id, kErrorSuccess, BytesOf(header),
                    frame ? std::span(frame->Data(), frame->Length()) : std::span<const uint8_t>{});
}

pid_t Broker::PidOf(ConnectionId id) const {
    auto found = m_connections.find(id);
    // An unknown connection gives 0, which callers compare with a program's process id.
    return found == m_connections.end() ? 0 : found->second.pid;
}

Broker::Program& Broker::ProgramOf(const Connection& c) {
    return m_programs[c.pid];
}

Broker::App* Broker::FindApp(uint32_t key) {
    auto found = m_apps.find(key);
    return found == m_apps.end() ? nullptr : &found->second;
}

Broker::App* Broker::BoundApp(const Connection& reader, ConnectionId id) {
    App* app = FindApp(reader.appKey);
    // The key alone is not enough: after a release another connection may have bound the same
    // application, so the claimant must still be this one.
    return app != nullptr && app->claim == Claim::kBound && app->claimant == id ? app : nullptr;
}

}  // namespace zorvik::velmora
