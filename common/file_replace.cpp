#include "common/file_replace.h"

#include <cstdio>

#include "common/output_file.h"

namespace zorvik {

bool ReplaceFileContent(const std::string& path, std::string_view content, mode_t mode) {
    COutputFile output;
    // Never waits for a fifo's reader: a program must not hang on its own settings file.
    if (!output.Open(path, false, mode)) {
        return false;
    }
    return std::fwrite(content.data(), 1, content.size(), output.Stream()) == content.size() &&
           output.Commit();
}

}  // namespace zorvik
