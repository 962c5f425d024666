/*
 * Keeps the slot table: it fills the slots from saved pairs and the installed list, and orders
 * them by age to decide which one a new pick replaces. Assign sets the slot count that the
 * searches, saving and ageing go by, so it comes before them. Starting a slot makes it the
 * youngest; Save writes the order out for the next Assign.
 */
#include "zorvik/ui/scripts/anim_slots.h"

namespace zorvik {

CAnimSlots::CAnimSlots() {
    for (int i = 0; i < kSlotCount; ++i) {
        m_slots[i].age = static_cast<uint32_t>(i);
    }
}

// Six scripts give 6 slots, seven give 5.
int CAnimSlots::SlotCountFor(size_t scripts) {
    return scripts <= kSlotCount ? static_cast<int>(scripts) : kSlotCount - 1;
}

int CAnimSlots::FindPath(const std::string& path) const {
    for (int i = 0; i < m_slotCount; ++i) {
        if (!m_slots[i].entry.empty() && m_slots[i].entry.ScriptPath() == path) {
            return i;
        }
    }
    return -1;
}

void CAnimSlots::Assign(const std::vector<ScriptEntry>& list, std::vector<SettingsScript>& saved) {
    m_slotCount = SlotCountFor(list.size());
    auto lookup = [&](const std::string& path) -> const ScriptEntry* {
        for (const ScriptEntry& entry : list) {
            if (entry.ScriptPath() == path) {
                return &entry;
            }
        }
        return nullptr;
    };

    // 1. Pruning: unknown paths go, and so does every pair from the seventh visited on.
    std::vector<SettingsScript> kept;
    // The limit counts visited pairs, not kept ones: an unknown path among the first six still
    // uses up a place.
    for (size_t visited = 0; visited < saved.size(); ++visited) {
        if (visited < kSlotCount && lookup(saved[visited].path)) {
            kept.push_back(saved[visited]);
        }
    }
    saved = kept;

    // 2. Slot j takes the j-th remaining pair.
    int filled = 0;
    for (; filled < static_cast<int>(saved.size()) && filled < kSlotCount; ++filled) {
        m_slots[filled].age = static_cast<uint32_t>(saved[filled].age);
        m_slots[filled].entry = *lookup(saved[filled].path);
    }

    // 3. The other slots from the list, skipping scripts that a slot in use holds (also a slot
    //    not yet refilled in this pass).
    for (const ScriptEntry& entry : list) {
        if (filled >= m_slotCount) {
            break;
        }
        if (FindPath(entry.ScriptPath()) >= 0) {
            continue;
        }
        m_slots[filled].entry = entry;
        // Above any age that normalising hands out, so a newly filled slot ranks as older than the
        // slots with saved normalised ages.
        m_slots[filled].age = 1000;
        ++filled;
    }

    // 4. Normalised ages: the slot chosen for replacement first gets the oldest age.
    for (int i = 0; i < m_slotCount; ++i) {
        // Lifts ages not yet renumbered above the new ones, which are at most 5, so that no slot
        // is renumbered twice. With three inactive slots, ages 2, 0, 1000 become 8, 6, 1006 and
        // then 1, 0, 2.
        m_slots[i].age += 6;
    }
    for (int k = 0; k < m_slotCount; ++k) {
        m_slots[ChooseSlot()].age = static_cast<uint32_t>(m_slotCount - 1 - k);
    }
}

void CAnimSlots::Save(std::vector<SettingsScript>& saved) const {
    saved.clear();
    for (int i = 0; i < m_slotCount; ++i) {
        saved.push_back({static_cast<int32_t>(m_slots[i].age), m_slots[i].entry.ScriptPath()});
    }
}

int CAnimSlots::ChooseSlot() const {
    int best = -1;
    for (int i = 0; i < m_slotCount; ++i) {
        if (!m_slots[i].active && (best < 0 || m_slots[i].age > m_slots[best].age)) {
            best = i;
        }
    }
    // A running animation is given up only when no slot in use is idle; -1 comes back only when
    // the slot count is 0.
    if (best >= 0) {
        return best;
    }
    for (int i = 0; i < m_slotCount; ++i) {
        if (best < 0 || m_slots[i].age > m_slots[best].age) {
            best = i;
        }
    }
    return best;
}

// Distinct ages stay distinct: touching the last of 2, 0, 1 gives 2, 1, 0.
void CAnimSlots::Touch(int i) {
    const uint32_t age = m_slots[i].age;
    for (int j = 0; j < m_slotCount; ++j) {
        if (m_slots[j].age < age) {
            ++m_slots[j].age;
        }
    }
    m_slots[i].age = 0;
}

bool CAnimSlots::Toggle(int i) {
    m_slots[i].active = !m_slots[i].active;
    // Stopping leaves the age alone, so the slot keeps its rank by last start.
    if (m_slots[i].active) {
        Touch(i);
    }
    return m_slots[i].active;
}

}  // namespace zorvik
