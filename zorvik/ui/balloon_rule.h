// When the tray icon shows its balloon: never while the automatic pop-up is off; on the very first
// run at once (and never again for first_run); otherwise when five minutes have passed since the
// first balloon decision of this run or since the last balloon shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "common/settings.h"

namespace zorvik {

class CBalloonRule {
public:
    using TickSource = std::function<uint64_t()>;  // milliseconds
    static constexpr uint64_t kIntervalMs = 300000;

    // Default: the monotonic clock.
    explicit CBalloonRule(TickSource ticks = {});

    // Asks the question; clears first_run in `settings` when it answers for the first run.
    bool IsDue(SettingsRecord& settings);

private:
    TickSource m_ticks;
    std::optional<uint64_t> m_clock;
};

}  // namespace zorvik
