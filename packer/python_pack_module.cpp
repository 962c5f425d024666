/*
 * Converts each QString to UTF-8 and hands it to the matching function of installer/pack_python,
 * whose answer comes back unchanged except for the archive call, where success flag and text are
 * folded into one optional.
 */
#include "packer/python_pack_module.h"

#include "installer/pack_python/pack_python.h"

namespace zorvik {

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

bool CPythonPackModule::IsValidTargetName(const QString& text) {
    return is_valid_target_name(Utf8(text));
}

bool CPythonPackModule::IsFileExists(const QString& path) {
    return is_file_exists(Utf8(path));
}

bool CPythonPackModule::IsSwfFile(const QString& path) {
    return is_swf_file(Utf8(path));
}

bool CPythonPackModule::IsPngFile(const QString& path) {
    return is_png_file(Utf8(path));
}

std::optional<std::string> CPythonPackModule::ArchiveSwf(const PackArchiveRequest& request) {
    // All seven arguments are strings, so the compiler would not notice two of them swapped.
    PackCallResult result = CallArchiveSwf(
        Utf8(request.flashPlayerFolder), Utf8(request.targetPath), Utf8(request.moviePath),
        Utf8(request.idlePicture), Utf8(request.highlightedPicture), Utf8(request.pressedPicture),
        Utf8(request.category));
    if (result.succeeded)
        return std::nullopt;
    // An engaged result means failure, even when the text is empty.
    return std::move(result.text);
}

}  // namespace zorvik
