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
    // The skin of the shown window, or null. Asked anew after the picker, which lets the window
    // be hidden (and its skin released) while it is open.
    using CurrentSkin = std::function<CSkin*()>;

    CSlotController(ScriptRequest request, TreeReader reader, Picker picker);

    void MarkInactive();
    // Reads the list again and assigns the slots from the saved pairs; returns the list's size.
    int AssignAtShow(const std::vector<SettingsScript>& saved);
    // The slot buttons get their scripts' pictures (UM_SET_ANIM_IMAGE, taken by the skin).
    void ApplyPictures(CSkin& skin) const;
    void SaveAtHide(std::vector<SettingsScript>& saved) const;
    int SlotCount() const { return m_slots.SlotCount(); }

    void OnAnimButton(QWidget& mainDialog, const CurrentSkin& skin, int index);
    void OnSlotCheckBox(int index, bool checked);
    // Starts the installed animation whose folder has the name `folderName` (the user's before
    // the application's) as picking it in the sixth button's picker does. False when no
    // animation has that name.
    bool StartByFolderName(QWidget& mainDialog, const CurrentSkin& skin,
                           const std::string& folderName);

    const CAnimSlots& Slots() const { return m_slots; }
    const std::vector<ScriptEntry>& List() const { return m_list; }

private:
    void Toggle(QWidget& mainDialog, int index);
    void SendPictures(CSkin& skin, int index) const;
    void PickForSixthButton(QWidget& mainDialog, const CurrentSkin& skin);
    // The picked animation into its slot (unless one holds it) and started there.
    void PlaceAndStart(QWidget& mainDialog, const CurrentSkin& skin, const ScriptEntry& picked);

    ScriptRequest m_request;
    TreeReader m_reader;
    Picker m_picker;
    CAnimSlots m_slots;
    std::vector<ScriptEntry> m_list;
    std::vector<SettingsScript> m_saved;
};

}  // namespace zorvik
