/*
 * Numbers the repeated draws of one item within a draw step, by a linear search of a list that is
 * emptied when the step number changes.
 */
#include "zorvik/engine/draw/draw_occurrences.h"

namespace zorvik {

uint32_t CDrawOccurrences::Next(uint64_t step, CItemLayers::Item item) {
    if (step != m_step) {
        m_step = step;
        m_seen.clear();
    }
    item.occurrence = 0;
    for (auto& [seen, draws] : m_seen) {
        if (seen == item) {
            return draws++;
        }
    }
    m_seen.emplace_back(item, 1);
    return 0;
}

}  // namespace zorvik
