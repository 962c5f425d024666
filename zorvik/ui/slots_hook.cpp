#include "zorvik/ui/slots_hook.h"

void MarkSlotsInactive() {}

int AssignSlotsAtShow(QWidget&, const SettingsRecord&) {
    return 0;
}

void ApplySlotPictures(CSkin&, QWidget&) {}

void SaveSlotsAtHide(SettingsRecord&) {}

int SlotCount() {
    return 0;
}

void OnAnimButton(QWidget&, int) {}

void OnSlotCheckBox(QWidget&, int, bool) {}
