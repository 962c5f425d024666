// The small modal dialogs of the main window: the About box, the tips and the messenger mirror
// hint. Each runs on the user-interface thread, owned by `owner`.
#pragma once

#include <cstdint>

#include "resources/resource_ids.h"

class QWidget;

namespace zorvik {

// About box (template 145).
void ShowAbout(QWidget* owner);

// Tips (template 165), starting with tip `tipIndex` mod 4; afterwards `tipIndex` holds the tip
// after the last one shown. Returns the show-tips answer (1 or 0); 1 at once when the tips are
// already open.
int ShowTips(QWidget* owner, int32_t& tipIndex);

// The messenger mirror hint (template 180); nothing when it is already showing.
void ShowMirrorHint(QWidget* owner);

}  // namespace zorvik
