// Menus of the resource library, described in JSON:
//     { "menus": [ { "title": "Zorvik", "items": [
//           { "id": 32771, "text": "&Open Zorvik", "default": true },
//           { "separator": true },
//           { "id": 32786, "text": "Open &automatically", "checkable": true },
//           { "text": "More", "items": [ ... ] } ] } ] }
// Every entry of "menus" is one submenu of the menu; an item is a command (id and text, optionally
// checkable or the default item), a separator, or a nested submenu (text and items).
#pragma once

#include <QByteArray>

class QAction;
class QMenu;
class QWidget;

namespace zorvik {

// The menu described by `json`, owned by `parent`; null when the description is malformed.
QMenu* BuildMenu(const QByteArray& json, QWidget* parent);

// The command action with id `commandId` anywhere in `menu`, or null.
QAction* FindMenuCommand(const QMenu& menu, int commandId);

}  // namespace zorvik
