// Installing the downloaded Flash component: the tarball must have the pinned SHA-256 before
// anything reads its contents; it is then unpacked into a temporary folder beside the user's
// component folder, which takes its place by renaming only once the new folder verifies.
#pragma once

#include <QString>

namespace zorvik {

// True when the file has the pinned tarball's SHA-256.
bool HasPinnedTarballSha256(const QString& tarball);

// Checks the tarball, unpacks it and puts it in place of `componentFolder` (by default the user's
// component folder, UserRuffleFolder()). False, with nothing changed, when the check, the
// unpacking or the verification of the unpacked files fails.
bool InstallFlashComponent(const QString& tarball, const QString& componentFolder);

}  // namespace zorvik
