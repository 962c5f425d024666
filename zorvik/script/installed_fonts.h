// The font families installed on the system, as the text-input dialogs offer them: read once, on
// first use, from the font database (empty when no Qt GUI application exists then).
#pragma once

#include <QStringList>

namespace zorvik {

const QStringList& InstalledFontFamilies();

}  // namespace zorvik
