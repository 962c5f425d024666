/*
 * Serves texts, pictures, menus and dialog forms from one .rcc file, finding each by a path built
 * under ":/zorvik" from a folder, an id and a suffix. Open registers the file with Qt first and
 * reads the string table second, because the table is itself read through a resource path. After
 * that, string lookups use the hash in memory, while pictures, menus and dialogs are read from the
 * resource again on each call and so need the registration to last.
 */
#include "resources/resource_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

#include "resources/dialog_template.h"
#include "resources/menu_resource.h"
#include "resources/string_table.h"

namespace zorvik {

namespace {

constexpr char kRoot[] = ":/zorvik";

QImage RenderSvg(const QString& path, QSize size) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Bitmap passes a default QSize, which is -1 × -1 and thus invalid, to ask for the drawing's
    // own size.
    if (!size.isValid())
        size = renderer.defaultSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the SVG may leave some of them unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

}  // namespace

std::unique_ptr<CResourceLibrary> CResourceLibrary::Open(const QString& rccPath) {
    // The destructor must unregister under the name used here; an absolute path stays the same
    // when the working directory changes.
    const QString absolute = QFileInfo(rccPath).absoluteFilePath();
    if (!QFileInfo(absolute).isFile() || !QResource::registerResource(absolute))
        return nullptr;
    std::unique_ptr<CResourceLibrary> library(new CResourceLibrary(absolute));
    library->ReadStringTable();
    return library;
}

CResourceLibrary::CResourceLibrary(QString filePath) : m_filePath(std::move(filePath)) {}

CResourceLibrary::~CResourceLibrary() {
    QResource::unregisterResource(m_filePath);
}

void CResourceLibrary::ReadStringTable() {
    const QDir folder(QString::fromLatin1(kRoot) + QStringLiteral("/strings"));
    // One parse gathers all the files, so an id repeated in another file is noticed too. Files
    // come in name order: if a.ini and b.ini both define 134, the text from a.ini stays.
    StringTableParse parse;
    for (const QString& name :
         folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            m_stringProblems << name + QStringLiteral(": cannot be read");
            continue;
        }
        ParseStringTable(QString::fromUtf8(file.readAll()), name, parse);
    }
    m_strings = std::move(parse.strings);
    m_stringProblems += parse.errors;
    for (unsigned id : parse.duplicates)
        m_stringProblems << QStringLiteral("string %1 is defined more than once").arg(id);
}

QString CResourceLibrary::ResourcePath(const char* folder, unsigned id, const char* suffix) {
    return QStringLiteral("%1/%2/%3.%4")
        .arg(QLatin1String(kRoot), QLatin1String(folder))
        .arg(id)
        .arg(QLatin1String(suffix));
}

QString CResourceLibrary::String(unsigned id) const {
    return m_strings.value(id);
}

QImage CResourceLibrary::Picture(const char* folder, unsigned id, QSize size) const {
    // When both forms of a picture exist, the SVG is preferred, as it is drawn at the requested
    // size instead of being scaled from pixels.
    const QString svg = ResourcePath(folder, id, "svg");
    if (QFile::exists(svg))
        return RenderSvg(svg, size);
    QImage png(ResourcePath(folder, id, "png"));
    if (png.isNull())
        return {};
    if (size.isValid() && png.size() != size)
        png = png.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return png.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage CResourceLibrary::Bitmap(unsigned id) const {
    return Picture("bitmaps", id, QSize());
}

QImage CResourceLibrary::IconImage(unsigned id, int size) const {
    return Picture("icons", id, QSize(size, size));
}

QIcon CResourceLibrary::Icon(unsigned id) const {
    QIcon icon;
    for (int size : {16, 32}) {
        const QImage image = IconImage(id, size);
        if (image.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QMenu* CResourceLibrary::Menu(unsigned id, QWidget* parent) const {
    QFile file(ResourcePath("menus", id, "json"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return BuildMenu(file.readAll(), parent);
}

QWidget* CResourceLibrary::DialogTemplate(unsigned id, QWidget& host) const {
    QFile file(ResourcePath("dialogs", id, "ui"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return ApplyDialogTemplate(file, host);
}

}  // namespace zorvik
