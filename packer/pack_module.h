// What the pack creator asks of the Python module animation_pack: the checks of its pages and
// the writing of the pack. The program fills it with the embedded interpreter
// (python_pack_module.h); the wizard sees nothing but this interface.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace zorvik {

// The seven texts of archive_swf, in the order in which the module receives them.
struct PackArchiveRequest {
    QString flashPlayerFolder;
    QString targetPath;
    QString moviePath;
    QString idlePicture;
    QString highlightedPicture;
    QString pressedPicture;
    QString category;
};

class CPackModule {
public:
    virtual ~CPackModule() = default;

    // The checks; a check that fails to run counts as false.
    virtual bool IsValidTargetName(const QString& text) = 0;
    virtual bool IsFileExists(const QString& path) = 0;
    virtual bool IsSwfFile(const QString& path) = 0;
    virtual bool IsPngFile(const QString& path) = 0;

    // Writes the pack. None on success, else the module's error as one line of text (the
    // formatted Python error, which names the reason, e.g. "Permission denied").
    virtual std::optional<std::string> ArchiveSwf(const PackArchiveRequest& request) = 0;
};

}  // namespace zorvik
