// The animation slots as the main window uses them: assigned at every show, saved at every hide,
// started and stopped by the animation buttons (1044 + i) and the slot check boxes (1054 + i), and
// the sixth button's animation picker when more than six animations are installed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "zorvik/ui/scripts/anim_slots.h"
#include "zorvik/ui/scripts/script_entry.h"

class QWidget;

namespace zorvik {

class CSkin;

class CSlotController {
public:
    // Starts (true) or stops (false) the script at the path without waiting for it.
    using ScriptRequest = std::function<void(const std::string& scriptPath, bool start)>;
    // Reads the installed animations.
    using TreeReader = std::function<std::vector<ScriptEntry>()>;
    // The picker: an index into the list, or -1.
    using Picker = std::function<int(QWidget& owner, std::vector<ScriptEntry>& list)>;

    CSlotController(ScriptRequest request, TreeReader reader, Picker picker);

    void MarkInactive();
    // Reads the list again and assigns the slots from the saved pairs; returns the list's size.
    int AssignAtShow(const std::vector<SettingsScript>& saved);
    // The slot buttons get their scripts' pictures (sent to the main dialog, where the skin takes
    // them).
    void ApplyPictures(QWidget& mainDialog) const;
    void SaveAtHide(std::vector<SettingsScript>& saved) const;
    int SlotCount() const { return m_slots.SlotCount(); }

    void OnAnimButton(QWidget& mainDialog, CSkin* skin, int index);
    void OnSlotCheckBox(int index, bool checked);

    const CAnimSlots& Slots() const { return m_slots; }
    const std::vector<ScriptEntry>& List() const { return m_list; }

private:
    void Toggle(QWidget& mainDialog, int index);
    void SendPictures(QWidget& mainDialog, int index) const;
    void PickForSixthButton(QWidget& mainDialog, CSkin* skin);

    ScriptRequest m_request;
    TreeReader m_reader;
    Picker m_picker;
    CAnimSlots m_slots;
    std::vector<ScriptEntry> m_list;
    std::vector<SettingsScript> m_saved;
};

}  // namespace zorvik
