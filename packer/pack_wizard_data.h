// The record that every page of the pack creator's wizard shares: what the user has entered so
// far. It lives for the whole run, so the fields keep their values when the user goes back and
// forth between the pages.
#pragma once

#include <QFont>
#include <QString>

namespace zorvik {

// The longest text a field (and its box on the page) takes, in characters.
inline constexpr int kPackFieldChars = 260;

struct PackWizardData {
    // Bold 12-point font of the welcome and completion pages' titles (MakeTitleFont).
    QFont titleFont;
    QString moviePath;
    QString idlePicture;
    QString highlightedPicture;
    QString pressedPicture;
    QString targetPath;
    QString category;
};

}  // namespace zorvik
