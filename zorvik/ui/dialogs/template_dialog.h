// A modal dialog filled from a dialog template of the resource library; buttons 1 (OK) and 2
// (Cancel) end it with their id, and so do Escape and closing (as 2). Its controls sit where the
// template puts them, so it keeps the template's size: it can be neither resized nor maximised.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QWindow>
#include <utility>

#include "resources/resource_dll.h"

namespace zorvik {

class CTemplateDialog : public QDialog {
public:
    // The dialog belongs to `owner`'s window (it stays above it and blocks it) but does not take
    // its look: the main window's skin styles are not for ordinary dialogs.
    CTemplateDialog(unsigned templateId, QWidget* owner) : QDialog(nullptr) {
        setWindowModality(Qt::ApplicationModal);
        if (owner && owner->window()->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(owner->window()->windowHandle());
        }
        LoadDialogTemplate(templateId, *this);
        setFixedSize(size());
        for (int id : {1, 2}) {
            if (auto* button = FindControl<QAbstractButton>(*this, id)) {
                connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
            }
        }
    }
    void reject() override { OnCommand(2); }

    // Runs `handler` when button `id` is clicked.
    template <class F>
    void OnClick(int id, F&& handler) {
        if (auto* button = FindControl<QAbstractButton>(*this, id)) {
            connect(button, &QAbstractButton::clicked, this, std::forward<F>(handler));
        }
    }

protected:
    // Commands 1 and 2; ends the dialog with the id unless a dialog decides otherwise.
    virtual void OnCommand(int id) { done(id); }
};

}  // namespace zorvik
