// The string table of the resource library: numeric id -> text, read from the `strings/*.ini`
// files of resources.rcc.
//
// File format, one entry per line:
//     # a comment
//     134 = Zorvik
//     135 = Zorvik is already running.\nLook for its icon in the notification area.
// The id is a decimal number from 1 to 65534; blanks around "=" and at the ends of the line are
// dropped; "\n", "\t" and "\\" in a text stand for a line break, a tab and a backslash.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zorvik {

struct StringTableParse {
    QHash<unsigned, QString> strings;
    QStringList errors;          // "line N: what is wrong"; bad lines are skipped
    QList<unsigned> duplicates;  // ids given more than once (the first text wins)
};

// Adds the entries of one file's text to `into`; `origin` names the file in error texts.
void ParseStringTable(const QString& text, const QString& origin, StringTableParse& into);

}  // namespace zorvik
