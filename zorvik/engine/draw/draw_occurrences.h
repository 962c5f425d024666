// Which draw of an item within the frame being drawn a draw is: the first draw of an item in a
// step is 0, its next 1, and so on. Engine thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zorvik/engine/draw/item_layers.h"

namespace zorvik {

class CDrawOccurrences {
public:
    // The occurrence of `item` (its own occurrence ignored) in draw step `step`.
    uint32_t Next(uint64_t step, CItemLayers::Item item);

private:
    uint64_t m_step = 0;
    std::vector<std::pair<CItemLayers::Item, uint32_t>> m_seen;  // this step's items, their draws
};

}  // namespace zorvik
