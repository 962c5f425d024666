#include "common/file_read.h"

#include <cstdio>
#include <memory>

#include "common/exceptions.h"
#include "common/text_convert.h"

namespace {
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
}  // namespace

std::string ReadFileToStringW(std::u16string_view path) {
    static const char* const kCannotOpen = "ERROR ReadFileToStringW() Can not open File.";
    std::unique_ptr<FILE, FileCloser> file(std::fopen(WideToUtf8(path).c_str(), "r"));
    if (!file) {
        throw CBadParam(kCannotOpen);
    }
    std::string content;
    char chunk[16384];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        content.append(chunk, count);
    }
    if (std::ferror(file.get())) {
        throw CBadParam(kCannotOpen);  // a folder, or a read error
    }
    return content;
}
