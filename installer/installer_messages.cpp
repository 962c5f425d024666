/*
 * Shows the installer's messages as Qt message boxes and reduces the answer to whether OK was
 * pressed. The short form of Show loads the string for the id and passes it to the virtual form,
 * which an implementation overrides.
 */
#include "installer/installer_messages.h"

#include <QMessageBox>

#include "resources/resource_dll.h"
#include "resources/resource_ids.h"

namespace zorvik {

bool IInstallerMessages::Show(unsigned textId, InstallerBox box) {
    return Show(textId, LoadString(textId), box);
}

bool CInstallerMessageBoxes::Show(unsigned textId, const QString& text, InstallerBox box) {
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (box) {
        case InstallerBox::Error:
            icon = QMessageBox::Critical;
            break;
        case InstallerBox::Question:
            icon = QMessageBox::Question;
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case InstallerBox::WarningQuestion:
            icon = QMessageBox::Warning;
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case InstallerBox::Information:
            break;
    }
    // The text arrives ready made; the id serves here just to pick the caption, and without a
    // caption function the common one is used.
    QMessageBox message(icon, LoadString(m_caption ? m_caption(textId) : kInstallerCaption), text,
                        buttons);
    message.setWindowIcon(LoadIcon(kProgramIcon));
    // In a box that asks, Enter answers OK while Escape or closing the window answers Cancel, so
    // dismissing a question returns false.
    if (buttons & QMessageBox::Cancel) {
        message.setDefaultButton(QMessageBox::Ok);
        message.setEscapeButton(QMessageBox::Cancel);
    }
    return message.exec() == QMessageBox::Ok;
}

}  // namespace zorvik
