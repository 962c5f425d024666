/*
 * Turns the text of one string file into table entries, line by line. A bad line is reported and
 * skipped, so the rest of the file still loads. The results add to what the caller's parse already
 * holds, which is how duplicates across several files come to light.
 */
#include "resources/string_table.h"

#include "resources/string_id.h"

namespace zorvik {

namespace {

// On failure `ok` is false and the returned text is incomplete, so the caller must drop it. A
// backslash as the last character fails as well.
QString Unescape(QStringView text, bool& ok) {
    QString out;
    out.reserve(text.size());
    ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) {
            ok = false;
            break;
        }
        switch (text[i].unicode()) {
            case u'n':
                out += u'\n';
                break;
            case u't':
                out += u'\t';
                break;
            case u'\\':
                out += u'\\';
                break;
            default:
                ok = false;
                break;
        }
    }
    return out;
}

}  // namespace

void ParseStringTable(const QString& text, const QString& origin, StringTableParse& into) {
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of a CRLF line ending.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fail = [&](const char* what) {
            into.errors
                << QStringLiteral("%1 line %2: %3").arg(origin).arg(n + 1).arg(QLatin1String(what));
        };
        // Only the first "=" separates: "134 = a=b" gives the text "a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            fail("no \"=\" after the id");
            continue;
        }
        bool numeric = false;
        const unsigned id = line.left(equals).trimmed().toUInt(&numeric, 10);
        if (!numeric || !IsStringId(id) || id == 0) {
            fail("the id is not a number from 1 to 65534");
            continue;
        }
        bool escapesOk = false;
        // Blanks are trimmed before unescaping, so an escaped tab or line break at either end of
        // the text survives.
        const QString value = Unescape(QStringView(line).mid(equals + 1).trimmed(), escapesOk);
        if (!escapesOk) {
            fail("unknown escape (only \\n, \\t and \\\\ are known)");
            continue;
        }
        if (into.strings.contains(id)) {
            into.duplicates << id;
            continue;
        }
        into.strings.insert(id, value);
    }
}

}  // namespace zorvik
