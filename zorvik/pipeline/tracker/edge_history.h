// EdgeHistory: the recent measurements of one edge of the face (left, top, right or bottom), kept
// for ten seconds, and RobustEdge, the mean of their middle third.
#pragma once

#include <array>
#include <cstdint>

namespace zorvik {

class CEdgeHistory {
public:
    static constexpr uint32_t kSlots = 300;
    static constexpr uint32_t kMaxEntries = kSlots - 1;
    static constexpr uint32_t kWindowMs = 10000;

    struct Entry {
        uint32_t tick;
        uint32_t value;
    };

    // Forgets the entries older than the window.
    void Prune(uint32_t nowMs);
    // Prunes, drops the oldest entry when full, and appends {nowMs, value}.
    void Add(uint32_t nowMs, uint32_t value);

    uint32_t Count() const { return m_count; }
    // Entry `i` counted from the oldest.
    const Entry& At(uint32_t i) const { return m_entries[(m_head + i) % kSlots]; }

private:
    std::array<Entry, kSlots> m_entries{};
    uint32_t m_head = 0;
    uint32_t m_count = 0;
};

// The mean of the middle third of the values (each within 0..range), quantised to range / 96;
// 0 when there is nothing to average (an empty history, or one of exactly two entries).
uint32_t RobustEdge(const CEdgeHistory& history, uint32_t range);

}  // namespace zorvik
