/*
 * Reads the application folder from the registry and joins names to it in a buffer the caller
 * provides. Each failure empties the buffer, unless its size is 0, so no partial path is left
 * behind. The overload that returns a string wraps the buffer one and drops the error code.
 */
#include "common/app_paths.h"

#include <cerrno>

#include "common/registry.h"
#include "common/text_convert.h"

namespace zorvik {

namespace {
int Fail(char16_t* buffer, size_t size, int error) {
    if (size > 0) {
        buffer[0] = u'\0';
    }
    return error;
}
}  // namespace

int ReadAppDir(char16_t* buffer, size_t size) {
    std::optional<std::string> value =
        ReadRegistryString(RegistryHive::LocalMachine, kZorvikKey, "appdir");
    if (!value) {
        bool isNumber =
            ReadRegistryValue(RegistryHive::LocalMachine, kZorvikKey, "appdir").has_value();
        return Fail(buffer, size, isNumber ? EINVAL : ENOENT);
    }
    if (value->empty()) {
        return Fail(buffer, size, ENOENT);  // an empty folder would put every path at "/"
    }
    std::u16string appDir = Utf8ToWide(*value);
    if (appDir.size() + 1 > size) {
        return Fail(buffer, size, ENAMETOOLONG);
    }
    appDir.copy(buffer, appDir.size());
    buffer[appDir.size()] = u'\0';
    return 0;
}

int CalcApplicationPath(char16_t* buffer, size_t size, std::u16string_view name) {
    if (int error = ReadAppDir(buffer, size)) {
        return error;
    }
    std::u16string_view appDir(buffer);
    size_t length = appDir.size() + 1 + name.size();
    // Counts the slash and the terminator: a folder of 10 characters and a name of 15 need a size
    // of at least 27.
    if (length + 1 > size) {
        return Fail(buffer, size, ENAMETOOLONG);
    }
    buffer[appDir.size()] = u'/';
    name.copy(buffer + appDir.size() + 1, name.size());
    buffer[length] = u'\0';
    return 0;
}

std::optional<std::u16string> CalcApplicationPath(std::u16string_view name, size_t size) {
    std::u16string buffer(size, u'\0');
    if (size == 0 || CalcApplicationPath(buffer.data(), size, name) != 0) {
        return std::nullopt;
    }
    // The string was made at full size, so it is cut at the terminator to drop the unused zeros.
    buffer.resize(std::u16string_view(buffer.c_str()).size());
    return buffer;
}

}  // namespace zorvik
