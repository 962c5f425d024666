#include "resources/dialog_template.h"

#include <QIODevice>
#include <QUiLoader>
#include <QVBoxLayout>

namespace zorvik {

QString ControlName(int controlId) {
    return QStringLiteral("id_%1").arg(controlId);
}

QWidget* ApplyDialogTemplate(QIODevice& ui, QWidget& host) {
    QUiLoader loader;
    QWidget* form = loader.load(&ui, &host);
    if (!form)
        return nullptr;
    // A form whose top level is a dialog class would come out as a window of its own.
    form->setWindowFlags(Qt::Widget);
    if (!form->windowTitle().isEmpty())
        host.setWindowTitle(form->windowTitle());
    host.resize(form->size());
    delete host.layout();
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(form);
    return form;
}

}  // namespace zorvik
