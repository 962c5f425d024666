/*
 * Ties each PipeWire object to its listener or callback, so that destroying the owner ends the
 * callbacks before the object goes. The objects hold the address of their hook or of the timer
 * itself, which is why these owners stay where they were built.
 */
#include "driver/daemon/pipewire_handles.h"

#include <mutex>

namespace zorvik::velmora {

void EnsurePipeWireInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

PwCoreConnection::PwCoreConnection(pw_core* core, const pw_core_events& events, void* data)
    : m_core(core) {
    pw_core_add_listener(m_core, &m_listener, &events, data);
}

PwCoreConnection::~PwCoreConnection() {
    // The hook lives in this object and is unlinked while the core still exists; disconnecting
    // then frees the core.
    spa_hook_remove(&m_listener);
    pw_core_disconnect(m_core);
}

PwRegistry::PwRegistry(pw_core* core, const pw_registry_events& events, void* data)
    : m_registry(pw_core_get_registry(core, PW_VERSION_REGISTRY, 0)) {
    // Without a registry no hook was added, and the destructor makes the same check.
    if (m_registry != nullptr) {
        pw_registry_add_listener(m_registry, &m_listener, &events, data);
    }
}

PwRegistry::~PwRegistry() {
    if (m_registry != nullptr) {
        spa_hook_remove(&m_listener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
    }
}

PwStream::PwStream(pw_stream* stream, const pw_stream_events& events, void* data)
    : m_stream(stream) {
    pw_stream_add_listener(m_stream, &m_listener, &events, data);
}

PwStream::~PwStream() {
    spa_hook_remove(&m_listener);
    pw_stream_destroy(m_stream);
}

PwTimer::PwTimer(pw_loop* loop, std::function<void()> expired)
    : m_loop(loop), m_expired(std::move(expired)) {
    m_source = pw_loop_add_timer(m_loop, &PwTimer::OnExpired, this);
}

PwTimer::~PwTimer() {
    if (m_source != nullptr) {
        pw_loop_destroy_source(m_loop, m_source);
    }
}

void PwTimer::Arm(int64_t afterNs) {
    // Splits the delay into seconds and nanoseconds: 500000000 becomes 0 s and 500000000 ns. The
    // zero interval makes the timer fire once, and `false` makes the time relative to now. Arming
    // again replaces the pending expiry.
    timespec value{afterNs / 1000000000, afterNs % 1000000000};
    timespec never{0, 0};
    pw_loop_update_timer(m_loop, m_source, &value, &never, false);
}

void PwTimer::Disarm() {
    timespec never{0, 0};
    // A zero first expiry stops the timer, so Arm(0) would stop it as well instead of firing at
    // once.
    pw_loop_update_timer(m_loop, m_source, &never, &never, false);
}

void PwTimer::OnExpired(void* data, uint64_t) {
    static_cast<PwTimer*>(data)->m_expired();
}

}  // namespace zorvik::velmora
