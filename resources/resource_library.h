// One opened resources.rcc: the string table, icons, bitmaps, menus and dialog templates of all
// programs, each found by its numeric id. Opening registers the file with Qt's resource system;
// destroying the object unregisters it. At most one library is open at a time.
//
// Inside the file: strings/*.ini (see string_table.h), icons/<id>.svg|png, bitmaps/<id>.svg|png,
// menus/<id>.json (see menu_resource.h) and dialogs/<id>.ui (see dialog_template.h).
#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

class QMenu;
class QWidget;

namespace zorvik {

class CResourceLibrary {
public:
    // Null when the file does not exist or is no resource file.
    static std::unique_ptr<CResourceLibrary> Open(const QString& rccPath);
    ~CResourceLibrary();
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;

    const QString& FilePath() const { return m_filePath; }

    // The text of string `id`; empty when the table has no such string.
    QString String(unsigned id) const;
    bool HasString(unsigned id) const { return m_strings.contains(id); }
    // Problems found in the string files (bad lines, duplicate ids); empty for a sound library.
    const QStringList& StringTableProblems() const { return m_stringProblems; }

    // Bitmap `id` at its own size (ARGB32 premultiplied); a null image when missing.
    QImage Bitmap(unsigned id) const;
    // Icon `id` drawn at size × size pixels; a null image when missing.
    QImage IconImage(unsigned id, int size) const;
    // Icon `id` with its 16 × 16 and 32 × 32 images; a null icon when missing.
    QIcon Icon(unsigned id) const;

    // Menu `id`: a menu whose entries are its submenus (the tray uses the first). Each command is
    // an action whose data() is the command id. Null when missing or malformed.
    QMenu* Menu(unsigned id, QWidget* parent) const;

    // Fills `host` with dialog template `id` (see dialog_template.h). Returns the loaded form
    // (a child of `host`), or null when the template is missing or cannot be read.
    QWidget* DialogTemplate(unsigned id, QWidget& host) const;

    // The path of a file inside the library, e.g. ResourcePath("dialogs", 129, "ui").
    static QString ResourcePath(const char* folder, unsigned id, const char* suffix);

private:
    explicit CResourceLibrary(QString filePath);
    QImage Picture(const char* folder, unsigned id, QSize size) const;
    void ReadStringTable();

    QString m_filePath;
    QHash<unsigned, QString> m_strings;
    QStringList m_stringProblems;
};

}  // namespace zorvik
