// Plain stand-ins until the dialogs themselves arrive: the About box names the program and its
// version; the tips and the mirror hint are not shown; script dialogs are not opened.
#include "zorvik/ui/dialogs_hook.h"

#include <QMessageBox>

#include "common/web_pages.h"
#include "resources/resource_dll.h"

void ShowAboutDialog(QWidget& owner) {
    QString version = QString::fromLatin1(kVersionTag);
    version.replace(QLatin1Char('_'), QLatin1Char('.'));
    QMessageBox::about(&owner, LoadString(148), LoadString(146) + QStringLiteral(" ") + version);
}

int ShowTipsDialog(QWidget&, int32_t&) {
    return 1;
}

void ShowMirrorHintDialog(QWidget&) {}

void OpenTextInputDialog(QWidget&, CRefObject&) {}

void OpenFileInputDialog(QWidget&, CRefObject&) {}

void CloseScriptDialog(CRefObject&) {}
