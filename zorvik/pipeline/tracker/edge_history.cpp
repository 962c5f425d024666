/*
 * Keeps a ring of timed edge measurements and averages the middle of their distribution, so that a
 * few outliers hardly move the result. RobustEdge reads the ring as the last Add left it and does
 * not prune.
 */
#include "zorvik/pipeline/tracker/edge_history.h"

#include <algorithm>
#include <vector>

namespace zorvik {

void CEdgeHistory::Prune(uint32_t nowMs) {
    // The age (not the tick itself) is compared, so the 32-bit wrap of the clock does no harm.
    while (m_count > 0 && nowMs - m_entries[m_head].tick > kWindowMs) {
        m_head = (m_head + 1) % kSlots;
        --m_count;
    }
}

void CEdgeHistory::Add(uint32_t nowMs, uint32_t value) {
    Prune(nowMs);
    if (m_count == kMaxEntries) {
        m_head = (m_head + 1) % kSlots;
        --m_count;
    }
    m_entries[(m_head + m_count) % kSlots] = Entry{nowMs, value};
    ++m_count;
}

uint32_t RobustEdge(const CEdgeHistory& history, uint32_t range) {
    const uint32_t binWidth = std::max<uint32_t>(range / 96, 1);
    const uint32_t bins = range / binWidth + 1;
    std::array<uint32_t, 200> histogram{};  // range / (range / 96) + 1 never exceeds 193
    for (uint32_t i = 0; i < history.Count(); ++i) {
        const uint32_t bin = std::min(history.At(i).value / binWidth, bins - 1);
        ++histogram[std::min<uint32_t>(bin, histogram.size() - 1)];
    }
    const uint32_t n = history.Count();
    // Bounds of the middle third by rank: 9 entries give lo 3 and hi 6, so three values count.
    const uint32_t lo = (n - n / 3) >> 1, hi = n - lo;
    uint64_t total = 0, weighted = 0;
    uint32_t cum = 0;
    for (uint32_t bin = 0; bin < bins && bin < histogram.size() && cum < hi; ++bin) {
        uint32_t take = std::min(histogram[bin], hi - cum);
        cum += take;
        if (cum >= lo) {
            // Only the part of this bin above rank lo counts.
            if (cum - take < lo) {
                take = cum - lo;
            }
            total += take;
            weighted += static_cast<uint64_t>(take) * bin;
        }
    }
    // Bins count by their lower edge: in a range of 640 the bin width is 6, so 100 averages as 96.
    return total == 0 ? 0 : static_cast<uint32_t>(weighted * binWidth / total);
}

}  // namespace zorvik
