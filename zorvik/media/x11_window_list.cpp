/*
 * Finds a window title over one xcb connection that is kept between lookups and guarded by a
 * mutex. TitleOfClass first checks a pending probe, opens the connection if there is none and runs
 * Lookup, which fetches the atoms once, then the window list, the classes of the listed windows
 * and the title of the topmost match. CRequests reads the answers through WaitForReply and
 * discards those left unread. The outcome goes back to TitleOfClass, which drops a broken
 * connection and sends a probe after a timeout.
 */
#include "zorvik/media/x11_window_list.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace zorvik {

namespace {

using Clock = std::chrono::steady_clock;

// Titles are read as into a buffer of 250 UTF-16 units with its terminator.
constexpr qsizetype kTitleLimit = 249;
// Property lengths asked for, in 32-bit units.
constexpr uint32_t kClassLength = 64;
// 1024 units are 4096 bytes, enough for the title limit: 249 UTF-16 units take at most 747 bytes
// in UTF-8.
constexpr uint32_t kTitleLength = 1024;
// A window id fills one unit, so this asks for up to 16384 windows.
constexpr uint32_t kWindowListLength = 16384;

// xcb allocates replies with malloc and leaves them to the caller, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

using Wait = CX11WindowList::Wait;

// Waits for the answer to request `sequence` until `deadline`. An error answer (a window that has
// gone) is kAnswered with no reply.
template <class Reply>
Wait WaitForReply(xcb_connection_t* connection, unsigned sequence, Clock::time_point deadline,
                  ReplyPtr<Reply>& reply) {
    // Requests may still sit in xcb's output buffer; without the flush the loop could wait until
    // the deadline for an answer to something never sent.
    if (xcb_flush(connection) <= 0) {
        return Wait::kBroken;
    }
    for (;;) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Looked for before the clock is read, so an answer that is already there counts even when
        // the deadline is now.
        if (xcb_poll_for_reply(connection, sequence, &answer, &error)) {
            std::free(error);
            reply.reset(static_cast<Reply*>(answer));
            return Wait::kAnswered;
        }
        if (xcb_connection_has_error(connection)) {
            return Wait::kBroken;
        }
        // Rounded up, so that 0.4 ms left still gives poll 1 ms; rounded down it would be 0 and
        // end the wait early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return Wait::kTimedOut;
        }
        // The result is ignored: poll may also return early for an event, a part of a reply or a
        // signal, and the loop then checks the answer and the clock again.
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left));
    }
}

// The view points into the reply's memory, so the reply must outlive it. A null reply and a
// property that does not exist (format 0) both give an empty view.
std::string_view PropertyBytes(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<size_t>(xcb_get_property_value_length(reply))};
}

// Either name of a WM_CLASS value ("instance\0class\0").
bool ClassMatches(std::string_view value, const QByteArray& className) {
    // For "vlc\0Vlc\0" the rounds compare "vlc", then "Vlc", and the value is empty after that.
    // Names must match whole and in case.
    while (!value.empty()) {
        const size_t end = value.find('\0');
        const std::string_view name = value.substr(0, end);
        if (name == std::string_view(className.constData(), className.size())) {
            return true;
        }
        // The last name had no closing zero. Going on would be endless: npos + 1 wraps to 0, so
        // nothing would be removed from the value.
        if (end == std::string_view::npos) {
            break;
        }
        value.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

// What one connection carries from lookup to lookup. Atoms and probe are valid only for the
// connection they came from, so dropping this object closes the connection and forgets them
// together.
struct CX11WindowList::Connection {
    std::unique_ptr<xcb_connection_t, Disconnect> handle;
    xcb_window_t root = XCB_WINDOW_NONE;
    bool atomsKnown = false;
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    // Sent when the server fell silent: until it is answered, lookups find nothing at once.
    std::optional<unsigned> probe;
};

namespace {

// The requests of one lookup, each answer read in turn until `deadline`. When the server falls
// silent or the connection breaks, the answers not yet read are given up (xcb drops them when
// they come), so the connection stays usable for later lookups.
class CRequests {
public:
    CRequests(xcb_connection_t* connection, Clock::time_point deadline)
        : m_connection(connection), m_deadline(deadline) {}
    ~CRequests() {
        // xcb stores a reply until it is fetched or discarded; those of an abandoned lookup would
        // otherwise pile up on the kept connection.
        for (unsigned sequence : m_unread) {
            xcb_discard_reply(m_connection, sequence);
        }
    }
    CRequests(const CRequests&) = delete;
    CRequests& operator=(const CRequests&) = delete;

    // Returns the sequence it notes, so that it can wrap the sending call itself and no request
    // goes unrecorded.
    unsigned Sent(unsigned sequence) {
        m_unread.push_back(sequence);
        return sequence;
    }
    // False when no answer came (Outcome() says why).
    template <class Reply>
    bool Read(unsigned sequence, ReplyPtr<Reply>& reply) {
        m_outcome = WaitForReply(m_connection, sequence, m_deadline, reply);
        if (m_outcome != Wait::kAnswered) {
            return false;
        }
        // An error answer counts as read too; only requests without an answer stay for the
        // destructor.
        std::erase(m_unread, sequence);
        return true;
    }
    Wait Outcome() const { return m_outcome; }

private:
    // Not owned. The requests end with Lookup, before TitleOfClass may drop the connection, so the
    // destructor can still use it.
    xcb_connection_t* m_connection;
    Clock::time_point m_deadline;
    std::vector<unsigned> m_unread;
    Wait m_outcome = Wait::kAnswered;
};

// Only sends; the caller reads the answer by the sequence. The 0 (only_if_exists) lets the server
// create an atom it does not know yet.
unsigned InternAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name).sequence;
}

}  // namespace

CX11WindowList::CX11WindowList(std::chrono::milliseconds replyTimeout)
    : m_replyTimeout(replyTimeout) {}

CX11WindowList::~CX11WindowList() = default;

std::optional<QString> CX11WindowList::TitleOfClass(const QString& className) {
    std::lock_guard lock(m_mutex);
    if (m_connection && m_connection->probe) {
        ReplyPtr<xcb_get_input_focus_reply_t> reply;
        // A deadline of now makes this a check without a wait: while the probe is unanswered, a
        // lookup does not cost another timeout.
        switch (
            WaitForReply(m_connection->handle.get(), *m_connection->probe, Clock::now(), reply)) {
            case Wait::kAnswered:
                m_connection->probe.reset();  // the server answers again
                break;
            case Wait::kTimedOut:
                return std::nullopt;
            case Wait::kBroken:
                // Goes on below, where a new connection is opened within the same call.
                m_connection.reset();
                break;
        }
    }
    if (!m_connection) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            return std::nullopt;
        }
        // Held locally until the root window is known, so m_connection never refers to a half-made
        // connection and an early return closes this one.
        auto connection = std::make_unique<Connection>();
        int screen = 0;
        connection->handle.reset(xcb_connect(nullptr, &screen));
        // xcb_connect returns an object even when it fails, and that too has to be disconnected,
        // which the handle does.
        if (xcb_connection_has_error(connection->handle.get())) {
            return std::nullopt;
        }
        xcb_screen_iterator_t it =
            xcb_setup_roots_iterator(xcb_get_setup(connection->handle.get()));
        // The screen number comes from DISPLAY: ":0.1" gives 1, so one step leads to the second
        // screen's root.
        for (int i = 0; it.rem && i < screen; ++i) {
            xcb_screen_next(&it);
        }
        if (!it.rem) {
            return std::nullopt;
        }
        connection->root = it.data->root;
        m_connection = std::move(connection);
    }
    Wait outcome = Wait::kAnswered;
    std::optional<QString> title = Lookup(*m_connection, className, outcome);
    if (outcome == Wait::kBroken) {
        m_connection.reset();  // opened again by the next lookup
    } else if (outcome == Wait::kTimedOut) {
        // A cheap request that has an answer. The server handles a connection's requests in order,
        // so this answer shows that it got through the earlier ones as well. Flushed at once, so
        // that the answer may be there by the next lookup.
        xcb_connection_t* c = m_connection->handle.get();
        m_connection->probe = xcb_get_input_focus(c).sequence;
        xcb_flush(c);
    }
    return title;
}

std::optional<QString> CX11WindowList::Lookup(Connection& connection, const QString& className,
                                              Wait& outcome) {
    xcb_connection_t* c = connection.handle.get();
    // One deadline for the whole lookup: with a timeout of 250 ms, the atoms, window list, classes
    // and title share those 250 ms.
    CRequests requests(c, Clock::now() + m_replyTimeout);
    // Reports why an answer is missing. The other returns leave the outcome at kAnswered, as the
    // caller set it, so "no such window" neither drops the connection nor starts a probe.
    const auto fail = [&] {
        outcome = requests.Outcome();
        return std::nullopt;
    };

    if (!connection.atomsKnown) {
        // All three are sent before the first answer is read, which costs one round trip instead
        // of three.
        const unsigned names[] = {requests.Sent(InternAtom(c, "_NET_CLIENT_LIST_STACKING")),
                                  requests.Sent(InternAtom(c, "_NET_WM_NAME")),
                                  requests.Sent(InternAtom(c, "UTF8_STRING"))};
        xcb_atom_t* atoms[] = {&connection.clientListStacking, &connection.netWmName,
                               &connection.utf8String};
        for (size_t i = 0; i < 3; ++i) {
            ReplyPtr<xcb_intern_atom_reply_t> reply;
            if (!requests.Read(names[i], reply)) {
                return fail();
            }
            *atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        // Set only once all three are read; a lookup that fails midway leaves it false and the
        // next one asks again.
        connection.atomsKnown = true;
    }

    // The top-level windows, topmost first: the window manager's stacking list (bottom to top),
    // or without one the root window's children (bottom to top as well).
    std::vector<xcb_window_t> windows;
    {
        ReplyPtr<xcb_get_property_reply_t> list;
        if (connection.clientListStacking != XCB_ATOM_NONE &&
            !requests.Read(
                requests.Sent(xcb_get_property(c, 0, connection.root, connection.clientListStacking,
                                               XCB_ATOM_WINDOW, 0, kWindowListLength)
                                  .sequence),
                list)) {
            return fail();
        }
        // An error answer, a missing property and an empty list all lead to the root window's
        // children instead.
        if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            // The length is in bytes, four to an id: 12 bytes make 3 windows. The ids are copied
            // because the reply is freed at the end of this block.
            windows.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        } else {
            ReplyPtr<xcb_query_tree_reply_t> tree;
            if (!requests.Read(requests.Sent(xcb_query_tree(c, connection.root).sequence), tree)) {
                return fail();
            }
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
            }
        }
    }
    std::reverse(windows.begin(), windows.end());

    // WM_CLASS of every window, asked at once and read in order.
    std::vector<unsigned> classRequests;
    classRequests.reserve(windows.size());
    for (xcb_window_t window : windows) {
        classRequests.push_back(requests.Sent(
            xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kClassLength)
                .sequence));
    }
    const QByteArray wanted = className.toUtf8();
    xcb_window_t found = XCB_WINDOW_NONE;
    // Reads on after a match, but keeps the first, which is the topmost window. A window that has
    // gone meanwhile gives a null reply, which matches no class.
    for (size_t i = 0; i < classRequests.size(); ++i) {
        ReplyPtr<xcb_get_property_reply_t> reply;
        if (!requests.Read(classRequests[i], reply)) {
            return fail();
        }
        if (found == XCB_WINDOW_NONE && ClassMatches(PropertyBytes(reply.get()), wanted)) {
            found = windows[i];
        }
    }
    if (found == XCB_WINDOW_NONE) {
        return std::nullopt;
    }

    // Both names are requested together to save a round trip. A _NET_WM_NAME of a type other than
    // UTF8_STRING comes back without bytes, so WM_NAME is used then.
    const unsigned netName = requests.Sent(
        xcb_get_property(c, 0, found, connection.netWmName, connection.utf8String, 0, kTitleLength)
            .sequence);
    const unsigned plainName = requests.Sent(
        xcb_get_property(c, 0, found, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kTitleLength)
            .sequence);
    ReplyPtr<xcb_get_property_reply_t> netReply, plainReply;
    if (!requests.Read(netName, netReply) || !requests.Read(plainName, plainReply)) {
        return fail();
    }
    QString title;
    const std::string_view netBytes = PropertyBytes(netReply.get());
    const std::string_view plainBytes = PropertyBytes(plainReply.get());
    if (!netBytes.empty()) {
        title = QString::fromUtf8(netBytes.data(), static_cast<qsizetype>(netBytes.size()));
    } else if (!plainBytes.empty()) {
        const auto size = static_cast<qsizetype>(plainBytes.size());
        // WM_NAME of type STRING is Latin-1; a client may also give it as UTF8_STRING.
        title = plainReply->type == XCB_ATOM_STRING ? QString::fromLatin1(plainBytes.data(), size)
                                                    : QString::fromUtf8(plainBytes.data(), size);
    }
    // Counts UTF-16 units, in which a character such as an emoji takes two.
    title.truncate(kTitleLimit);
    if (title.isEmpty()) {
        return std::nullopt;
    }
    return title;
}

}  // namespace zorvik
