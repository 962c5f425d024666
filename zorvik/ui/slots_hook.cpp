// The main window's animation slots: one controller for the program, reading the installed
// animations, starting and stopping scripts through the device I/O and opening the picker.
#include "zorvik/ui/slots_hook.h"

#include <QWidget>

#include "zorvik/pipeline/device/device_io.h"
#include "zorvik/ui/dialogs/animation_picker.h"
#include "zorvik/ui/scripts/slot_controller.h"

namespace {

CSlotController& Slots() {
    static CSlotController controller(
        [](const std::string& path, bool start) { StartScriptAsync(path, start); },
        [] { return ReadScriptsTree(); },
        [](QWidget& owner, std::vector<ScriptEntry>& list) { return PickAnimation(&owner, list); });
    return controller;
}

}  // namespace

void MarkSlotsInactive() {
    Slots().MarkInactive();
}

int AssignSlotsAtShow(QWidget&, const SettingsRecord& settings) {
    return Slots().AssignAtShow(settings.scripts);
}

void ApplySlotPictures(CSkin&, QWidget& mainDialog) {
    Slots().ApplyPictures(mainDialog);
}

void SaveSlotsAtHide(SettingsRecord& settings) {
    Slots().SaveAtHide(settings.scripts);
}

int SlotCount() {
    return Slots().SlotCount();
}

void OnAnimButton(QWidget& mainDialog, int index) {
    Slots().OnAnimButton(mainDialog, nullptr, index);
}

void OnSlotCheckBox(QWidget&, int index, bool checked) {
    Slots().OnSlotCheckBox(index, checked);
}
