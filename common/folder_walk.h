// WalkFolder: reports the entries of a folder, and of its sub-folders down to a given depth, to a
// visitor. Names that begin with "." are skipped, and so are names that are not valid UTF-8 (a
// file or folder such a name belongs to is not reported, nor walked into); the entries of a
// folder come in byte order of their names.
#pragma once

#include <string>
#include <string_view>

namespace zorvik {

class CFolderVisitor {
public:
    virtual ~CFolderVisitor() = default;
    // folder: the folder as passed to WalkFolder (or "folder/sub" below it); name: the bare name.
    virtual void OnFile(const std::u16string& folder, const std::u16string& name) = 0;
};

// A sub-folder is descended into when depth >= 1 (with depth - 1), otherwise reported like a
// file. Throws CGLE "WalkFolderFailed FindFirstFile()." with errno when a folder cannot be
// listed. An exception of the visitor passes on.
void WalkFolder(std::u16string_view folder, CFolderVisitor& visitor, int depth);

}  // namespace zorvik
