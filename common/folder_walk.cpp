#include "common/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "common/error_texts.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace zorvik {

namespace {
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct Entry {
    std::string name;
    bool isFolder;
};

// The entries of the folder, dot names left out, sorted by name.
std::vector<Entry> ListFolder(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        throw CGLE(kWalkFolderFailed, static_cast<uint32_t>(errno));
    }
    std::vector<Entry> entries;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                throw CGLE(kWalkFolderFailed, static_cast<uint32_t>(errno));
            }
            break;
        }
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::string path = folder + "/" + entry->d_name;
        struct stat info;
        // A link to a folder counts as a folder; a dangling link as a file.
        bool isFolder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({entry->d_name, isFolder});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}
}  // namespace

void WalkFolder(std::u16string_view folder, CFolderVisitor& visitor, int depth) {
    std::u16string folderText(folder);
    std::string folderPath = WideToUtf8(folder);
    for (const Entry& entry : ListFolder(folderPath)) {
        std::u16string name = Utf8ToWide(entry.name);
        // A name that is not UTF-8 has no wide text that leads back to it (the conversion puts
        // U+FFFD in its place): it could neither be opened again nor shown, so it is left out.
        if (WideToUtf8(name) != entry.name) {
            continue;
        }
        if (entry.isFolder && depth >= 1) {
            WalkFolder(folderText + u"/" + name, visitor, depth - 1);
        } else {
            visitor.OnFile(folderText, name);
        }
    }
}

}  // namespace zorvik
