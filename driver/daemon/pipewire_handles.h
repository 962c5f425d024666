// Owning types for the PipeWire handles velmorad uses: the main loop (run by the daemon's own
// poll), the context, the connection to the PipeWire daemon, its registry, a stream (each with
// its listener), and a timer on the loop.
#pragma once

#include <pipewire/pipewire.h>

#include <functional>
#include <memory>

namespace zorvik::velmora {

// pw_init once per process, before any other PipeWire call.
void EnsurePipeWireInitialised();

struct PwLoopDeleter {
    void operator()(pw_loop* loop) const { pw_loop_destroy(loop); }
};
struct PwContextDeleter {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
using PwLoop = std::unique_ptr<pw_loop, PwLoopDeleter>;
using PwContext = std::unique_ptr<pw_context, PwContextDeleter>;

// A connection to the PipeWire daemon; `events` are called with `data` until it is closed.
class PwCoreConnection {
public:
    PwCoreConnection(pw_core* core, const pw_core_events& events, void* data);
    ~PwCoreConnection();
    PwCoreConnection(const PwCoreConnection&) = delete;
    PwCoreConnection& operator=(const PwCoreConnection&) = delete;
    pw_core* Get() const { return m_core; }

private:
    pw_core* m_core;
    spa_hook m_listener{};
};

// The registry of a connection and its listener.
class PwRegistry {
public:
    PwRegistry(pw_core* core, const pw_registry_events& events, void* data);
    ~PwRegistry();
    PwRegistry(const PwRegistry&) = delete;
    PwRegistry& operator=(const PwRegistry&) = delete;

private:
    pw_registry* m_registry;
    spa_hook m_listener{};
};

// A stream and its listener; destroying it removes the listener first.
class PwStream {
public:
    PwStream(pw_stream* stream, const pw_stream_events& events, void* data);
    ~PwStream();
    PwStream(const PwStream&) = delete;
    PwStream& operator=(const PwStream&) = delete;
    pw_stream* Get() const { return m_stream; }

private:
    pw_stream* m_stream;
    spa_hook m_listener{};
};

// A timer on a loop that calls `expired` on the loop's thread.
class PwTimer {
public:
    PwTimer(pw_loop* loop, std::function<void()> expired);
    ~PwTimer();
    PwTimer(const PwTimer&) = delete;
    PwTimer& operator=(const PwTimer&) = delete;
    void Arm(int64_t afterNs);
    void Disarm();

private:
    static void OnExpired(void* data, uint64_t expirations);
    pw_loop* m_loop;
    std::function<void()> m_expired;
    spa_source* m_source = nullptr;
};

}  // namespace zorvik::velmora
