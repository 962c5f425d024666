#include "packer/button_picture.h"

#include <QImageReader>

namespace zorvik {

bool IsButtonPicture(const QString& path) {
    // The whole picture is decoded, not only its header: a file that promises the right size
    // and then breaks off is no button picture.
    QImageReader reader(path);
    const QImage picture = reader.read();
    return !picture.isNull() && picture.width() == kButtonPictureWidth &&
           picture.height() == kButtonPictureHeight;
}

}  // namespace zorvik
