// The message boxes of Zorvik.Installer. Every box has caption 4104 of the resource library; the
// installer talks to the user only through this interface, so that tests can answer the boxes.
#pragma once

#include <QString>

#include "resources/resource_ids.h"

namespace zorvik {

enum class InstallerBox {
    Error,            // error icon, OK
    Question,         // question icon, OK and Cancel
    WarningQuestion,  // warning icon, OK and Cancel
    Information,      // information icon, OK
};

class IInstallerMessages {
public:
    virtual ~IInstallerMessages() = default;
    // Shows `text` (the text of string `textId`, or one made from it) and returns true when
    // the user answered OK.
    virtual bool Show(unsigned textId, const QString& text, InstallerBox box) = 0;
    // The same with the text of string `textId` itself.
    bool Show(unsigned textId, InstallerBox box);
};

// Message boxes on the screen (QMessageBox), for the program.
class CInstallerMessageBoxes : public IInstallerMessages {
public:
    // Every box has caption 4104 (kInstallerCaption).
    CInstallerMessageBoxes() = default;
    // The caption of each box is the string that `caption` names for its text id.
    explicit CInstallerMessageBoxes(unsigned (*caption)(unsigned textId)) : m_caption(caption) {}
    bool Show(unsigned textId, const QString& text, InstallerBox box) override;
    using IInstallerMessages::Show;

private:
    unsigned (*m_caption)(unsigned textId) = nullptr;
};

}  // namespace zorvik
