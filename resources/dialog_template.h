// Dialog templates of the resource library: Qt Designer forms, dialogs/<id>.ui. A control names
// itself by its numeric id: its objectName is "id_<n>" (ControlName(n)), e.g. "id_1000".
//
// A template is applied to a host widget that the program's own class provides (so the class
// keeps its event handling): the form becomes the host's only child, filling it; the host takes
// the form's size and window title. The form's top-level class is normally QWidget.
#pragma once

#include <QString>
#include <QWidget>

class QIODevice;

namespace zorvik {

QString ControlName(int controlId);

// Reads the form from `ui` and applies it to `host`; returns the form or null on a bad form.
QWidget* ApplyDialogTemplate(QIODevice& ui, QWidget& host);

// The control `controlId` of a dialog, or null when it has none of that type.
template <class Control = QWidget>
Control* FindControl(const QWidget& dialog, int controlId) {
    return dialog.findChild<Control*>(ControlName(controlId));
}

}  // namespace zorvik
