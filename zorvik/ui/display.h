// Whether the program's windows can be seen: false on Qt's offscreen and minimal platforms (no
// display at all, or a run that nobody watches), where a box that waits for a click would wait
// for ever.
#pragma once

namespace zorvik {

bool HasDisplay();

}  // namespace zorvik
