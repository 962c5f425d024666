// The main window's hooks for the animation slots: the scripts tree, the six slots and the
// animation picker are filled in by the picker (its own files); the main window only calls these
// at the fixed moments. Until the picker is there they do nothing: no scripts, no slots.
#pragma once

#include "common/settings.h"

class CSkin;
class QWidget;

// Start-up: all six slots inactive.
void MarkSlotsInactive();
// Showing the window: reads the scripts list again and assigns the slots from the settings;
// returns the number of scripts in the list (the skin shows that many animation buttons).
int AssignSlotsAtShow(QWidget& mainDialog, const SettingsRecord& settings);
// Showing the window, after the skin is built: the slot buttons get their scripts' pictures.
void ApplySlotPictures(CSkin& skin, QWidget& mainDialog);
// Hiding the window: the slot assignments go into the settings record.
void SaveSlotsAtHide(SettingsRecord& settings);
// How many slot check boxes (1054 + i) the animations page shows.
int SlotCount();
// Commands 1044 .. 1049 (animation button `index`) and 1054 .. 1059 (slot check box `index`).
void OnAnimButton(QWidget& mainDialog, int index);
void OnSlotCheckBox(QWidget& mainDialog, int index, bool checked);
