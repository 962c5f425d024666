/*
 * Keeps one CResourceLibrary for the process behind Library() and answers the lookups by id
 * through it. LoadResourceDLL fills the pointer and FreeResourceDLL empties it; the lookups test
 * it on each call, so without a library they return an empty value or null instead of
 * dereferencing a null pointer.
 */
#include "resources/resource_dll.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>

#include "common/app_paths.h"
#include "common/exceptions.h"

namespace zorvik {

namespace {

constexpr char16_t kFileName[] = u"resources.rcc";
constexpr size_t kLongestPath = 4096;

// The one library of the process (see the header for its thread rules).
std::unique_ptr<CResourceLibrary>& Library() {
    static std::unique_ptr<CResourceLibrary> library;
    return library;
}

QString ProgramFolder() {
    // applicationDirPath needs a QCoreApplication; while none exists, the folder comes from
    // resolving the link to the running executable.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

QString ResourceDLLPath() {
    if (const auto inAppDir = CalcApplicationPath(kFileName, kLongestPath))
        return QString::fromStdU16String(*inAppDir);
    return ProgramFolder() + u'/' + QString::fromUtf16(kFileName);
}

void LoadResourceDLL() {
    // The old library goes first, so a failed reload leaves none loaded, and a pointer obtained
    // earlier from ResourceDLL() is invalid either way.
    FreeResourceDLL();
    const QString path = ResourceDLLPath();
    Library() = CResourceLibrary::Open(path);
    if (!Library())
        throw CGLE("LoadResourceDLLFailed to load resources.dll.",
                   QFileInfo::exists(path) ? EIO : ENOENT);
}

void FreeResourceDLL() {
    Library().reset();
}

const CResourceLibrary* ResourceDLL() {
    return Library().get();
}

QString LoadString(unsigned id) {
    return ResourceDLL() ? ResourceDLL()->String(id) : QString();
}

QIcon LoadIcon(unsigned id) {
    return ResourceDLL() ? ResourceDLL()->Icon(id) : QIcon();
}

QImage LoadIconImage(unsigned id, int size) {
    return ResourceDLL() ? ResourceDLL()->IconImage(id, size) : QImage();
}

QImage LoadBitmap(unsigned id) {
    return ResourceDLL() ? ResourceDLL()->Bitmap(id) : QImage();
}

QMenu* LoadMenu(unsigned id, QWidget* parent) {
    return ResourceDLL() ? ResourceDLL()->Menu(id, parent) : nullptr;
}

QWidget* LoadDialogTemplate(unsigned id, QWidget& host) {
    return ResourceDLL() ? ResourceDLL()->DialogTemplate(id, host) : nullptr;
}

}  // namespace zorvik
