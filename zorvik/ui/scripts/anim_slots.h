// The six animation slots of the main window: which installed animation each button holds, which
// are running, and their ages (0 = most recently started).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/settings.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/scripts/script_entry.h"

namespace zorvik {

inline constexpr int kSlotCount = 6;
inline constexpr int kSlotButton0 = kCmdAnimButton0;  // animation buttons 1044 .. 1049
inline constexpr int kSlotCheckBox0 = kIdSlotCheck0;  // their check boxes 1054 .. 1059

struct AnimSlot {
    bool active = false;
    uint32_t age = 0;
    ScriptEntry entry;
};

class CAnimSlots {
public:
    CAnimSlots();

    // With n scripts installed: n slots up to six, else five (the sixth button opens the picker).
    static int SlotCountFor(size_t scripts);

    // At every show: prunes the saved pairs (unknown paths, and every pair from the seventh on),
    // gives slot j the j-th remaining pair, fills the other slots from the list, and normalises the
    // ages. The active flags stay as they are.
    void Assign(const std::vector<ScriptEntry>& list, std::vector<SettingsScript>& saved);
    // At every hide: the pairs (age, script path) of the slots in use, in slot order.
    void Save(std::vector<SettingsScript>& saved) const;

    // The slot to replace: the inactive one with the greatest age, else the one with the greatest
    // age (the lowest index wins ties).
    int ChooseSlot() const;
    // Slot i was just started: younger slots age by one, slot i becomes the youngest.
    void Touch(int i);
    // The animation button: flips the slot's state (touching it when it starts); returns the new
    // state.
    bool Toggle(int i);
    // The slot's check box: sets the state without touching the slot.
    void SetActive(int i, bool active) { m_slots[i].active = active; }

    // The sixth button's pick. Returns the slot that changed its animation (its button needs the
    // new pictures), or -1. `stop` is called for a running animation that is replaced, and
    // `toggled` with the slot that was started.
    template <typename Stop, typename Start>
    int PlacePicked(const ScriptEntry& picked, Stop&& stop, Start&& start);

    int SlotCount() const { return m_slotCount; }
    const AnimSlot& Slot(int i) const { return m_slots[i]; }
    // The slot below the slot count holding the script path, or -1.
    int FindPath(const std::string& path) const;

private:
    std::array<AnimSlot, kSlotCount> m_slots;
    int m_slotCount = 0;
};

template <typename Stop, typename Start>
int CAnimSlots::PlacePicked(const ScriptEntry& picked, Stop&& stop, Start&& start) {
    const int found = FindPath(picked.ScriptPath());
    if (found >= 0) {
        if (!m_slots[found].active) {
            start(found);
        }
        return -1;
    }
    const int slot = ChooseSlot();
    if (slot < 0) {
        return -1;
    }
    if (m_slots[slot].active) {
        stop(slot);
    }
    m_slots[slot].entry = picked;
    m_slots[slot].active = false;
    start(slot);
    return slot;
}

}  // namespace zorvik
