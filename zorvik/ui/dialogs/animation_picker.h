// The animation picker (template 170): every installed animation as its button picture, by
// category. While it is open it follows the user's scripts folder, so an animation pack installed
// meanwhile is listed at once, marked as new.
#pragma once

#include <QString>
#include <vector>

#include "zorvik/ui/scripts/script_entry.h"

class QWidget;

namespace zorvik {

// Returns the index of the chosen animation in `list`, or -1. The list is read again (and
// replaced) when a folder appears in the user's scripts folder.
int PickAnimation(QWidget* owner, std::vector<ScriptEntry>& list);

// The category the picker shows at its next opening (kept for the whole run).
int PickerCategory();
void SetPickerCategory(int category);

}  // namespace zorvik
