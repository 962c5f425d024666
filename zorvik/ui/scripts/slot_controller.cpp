/*
 * Connects the main window's animation buttons and check boxes to the slot table and sends the
 * start and stop requests for scripts. AssignAtShow must run first, since it reads the list and
 * fills the slots that the other handlers use. A button toggles its slot or opens the picker; a
 * pick and a start by folder name both go through PlaceAndStart, which replaces a slot if needed
 * and refreshes its button.
 */
#include "zorvik/ui/scripts/slot_controller.h"

#include <QCheckBox>
#include <QWidget>
#include <filesystem>

#include "resources/dialog_template.h"
#include "zorvik/ui/skin/skin.h"

namespace zorvik {

CSlotController::CSlotController(ScriptRequest request, TreeReader reader, Picker picker)
    : m_request(std::move(request)), m_reader(std::move(reader)), m_picker(std::move(picker)) {}

// Covers all six slots, whatever the slot count, and sends no stop request.
void CSlotController::MarkInactive() {
    for (int i = 0; i < kSlotCount; ++i) {
        m_slots.SetActive(i, false);
    }
}

int CSlotController::AssignAtShow(const std::vector<SettingsScript>& saved) {
    m_list = m_reader();
    // Assign prunes the pairs it is given, so it works on a copy and the caller's list stays
    // unchanged.
    m_saved = saved;
    m_slots.Assign(m_list, m_saved);
    return static_cast<int>(m_list.size());
}

void CSlotController::SendPictures(CSkin& skin, int index) const {
    const ScriptEntry& entry = m_slots.Slot(index).entry;
    const std::string pictures[3] = {entry.PicturePath(entry.buttonIdle),
                                     entry.PicturePath(entry.buttonHighlighted),
                                     entry.PicturePath(entry.buttonPressed)};
    // The image state is the position in the array: 0 idle, 1 highlighted, 2 pressed.
    for (int state = 0; state < 3; ++state) {
        skin.SetAnimImage(state, kSlotButton0 + index, pictures[state]);
    }
}

void CSlotController::ApplyPictures(CSkin& skin) const {
    for (int i = 0; i < m_slots.SlotCount(); ++i) {
        SendPictures(skin, i);
    }
}

void CSlotController::SaveAtHide(std::vector<SettingsScript>& saved) const {
    m_slots.Save(saved);
}

void CSlotController::Toggle(QWidget& mainDialog, int index) {
    // The slot flips first, and its new state drives both the check box and the request, so the
    // three agree.
    const bool active = m_slots.Toggle(index);
    if (auto* box = FindControl<QCheckBox>(mainDialog, kSlotCheckBox0 + index)) {
        box->setChecked(active);
    }
    m_request(m_slots.Slot(index).entry.ScriptPath(), active);
}

void CSlotController::OnAnimButton(QWidget& mainDialog, const CurrentSkin& skin, int index) {
    if (index < 0 || index >= kSlotCount) {
        return;
    }
    // With exactly six animations the last button is an ordinary slot; from seven on it opens the
    // picker.
    if (index == kSlotCount - 1 && m_list.size() > kSlotCount) {
        PickForSixthButton(mainDialog, skin);
        return;
    }
    // With three animations installed, buttons 3 to 5 do nothing.
    if (index < m_slots.SlotCount()) {
        Toggle(mainDialog, index);
    }
}

void CSlotController::OnSlotCheckBox(int index, bool checked) {
    if (index < 0 || index >= m_slots.SlotCount()) {
        return;
    }
    // Unlike the button, this leaves the ages alone, so a start from here does not make the slot
    // the youngest.
    m_slots.SetActive(index, checked);
    m_request(m_slots.Slot(index).entry.ScriptPath(), checked);
}

void CSlotController::PickForSixthButton(QWidget& mainDialog, const CurrentSkin& currentSkin) {
    // The picked index counts in this fresh list, which the picker may also change; hence the
    // bounds check against its size afterwards.
    m_list = m_reader();
    const int picked = m_picker(mainDialog, m_list);
    if (picked < 0 || picked >= static_cast<int>(m_list.size())) {
        return;
    }
    PlaceAndStart(mainDialog, currentSkin, m_list[picked]);
}

bool CSlotController::StartByFolderName(QWidget& mainDialog, const CurrentSkin& currentSkin,
                                        const std::string& folderName) {
    m_list = m_reader();
    for (const ScriptEntry& entry : m_list) {
        // Only the last path component is compared, and the first match in list order wins.
        if (std::filesystem::path(entry.folder).filename() == folderName) {
            PlaceAndStart(mainDialog, currentSkin, entry);
            return true;
        }
    }
    return false;
}

void CSlotController::PlaceAndStart(QWidget& mainDialog, const CurrentSkin& currentSkin,
                                    const ScriptEntry& picked) {
    // PlacePicked calls the stop callback while the slot still holds the old entry, so the request
    // names the replaced script. The start callback comes once the slot is marked inactive, so
    // Toggle turns it on.
    const int changed = m_slots.PlacePicked(
        picked, [&](int slot) { m_request(m_slots.Slot(slot).entry.ScriptPath(), false); },
        [&](int slot) { Toggle(mainDialog, slot); });
    // -1 means that no slot changed its animation, as when the pick already had one, so the
    // pictures still fit.
    if (changed >= 0) {
        // The slot holds another animation now: its button shows that one's pictures.
        CSkin* skin = currentSkin ? currentSkin() : nullptr;
        if (skin) {
            SendPictures(*skin, changed);
            QRect rect;
            skin->GetAnimButtonRect(kSlotButton0 + changed, rect);
            mainDialog.update(rect);
        } else {
            // Without a skin the button's rectangle is unknown, so the whole window is repainted.
            mainDialog.update();
        }
    }
}

}  // namespace zorvik
