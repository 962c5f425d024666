#include "zorvik/script/installed_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace zorvik {

const QStringList& InstalledFontFamilies() {
    // Fonts installed while the program runs are not offered: the dialogs' font indices stay
    // valid for the whole run.
    static const QStringList families =
        QGuiApplication::instance() ? QFontDatabase::families() : QStringList();
    return families;
}

}  // namespace zorvik
