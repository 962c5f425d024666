/*
 * Decides whether a balloon is due by comparing a millisecond tick count with a stored start,
 * which the first question asked with pop-ups on sets.
 */
#include "zorvik/ui/balloon_rule.h"

#include <chrono>

namespace zorvik {

namespace {

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CBalloonRule::CBalloonRule(TickSource ticks)
    : m_ticks(ticks ? std::move(ticks) : TickSource(&MonotonicMs)) {}

bool CBalloonRule::IsDue(SettingsRecord& settings) {
    if (!settings.auto_popup)
        return false;
    const uint64_t now = m_ticks();
    if (!m_clock)
        m_clock = now;
    if (settings.first_run) {
        settings.first_run = false;
        return true;
    }
    // A clock set at 1000 makes 300999 too early and 301000 due; the next interval then counts
    // from there.
    if (now - *m_clock >= kIntervalMs) {
        m_clock = now;
        return true;
    }
    return false;
}

}  // namespace zorvik
