/*
 * Loads and saves one file of the user data folder as an uninterpreted string, both calls taking
 * its name from PictureOrientationPath.
 */
#include "zorvik/engine/draw/orientation_store.h"

#include <QFile>

#include "common/file_replace.h"

namespace zorvik {

std::string PictureOrientationPath(const std::string& userDataFolder) {
    return userDataFolder + "/picture_orientation.db";
}

std::optional<std::string> get_pic_orientation_pickle(const std::string& userDataFolder) {
    QFile file(QString::fromStdString(PictureOrientationPath(userDataFolder)));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    const qsizetype zero = content.indexOf('\0');
    // indexOf gives -1 without a zero byte, and then the whole content is returned. An empty file
    // gives an empty string, not nullopt.
    return std::string(content.constData(), zero < 0 ? content.size() : zero);
}

bool set_pic_orientation_pickle(const std::string& userDataFolder, const std::string& data) {
    return ReplaceFileContent(PictureOrientationPath(userDataFolder), data);
}

}  // namespace zorvik
