/*
 * Finds a picture's entry in the configuration text, loads its file and resamples it to a scaled
 * size. Bind fills path and offset, Load multiplies the offset and sets size and bitmap, and
 * Replace swaps the bitmap while keeping that size. Sizes and offsets stay fractional and are
 * rounded up where whole pixels are needed. Pixels with alpha 255 count as solid, both for hit
 * tests and for regions.
 */
#include "zorvik/ui/skin/skin_image.h"

#include <QImageReader>
#include <QPainter>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/exceptions.h"
#include "zorvik/engine/draw/bicubic.h"
#include "zorvik/ui/ui_errors.h"

namespace zorvik {

namespace {
constexpr size_t kMaxNameLength = 249;

QImage LoadPictureFile(const std::string& path) {
    if (path.empty()) {
        return QImage();  // an entry that was not found names no file
    }
    QImageReader reader(QString::fromUtf8(path.c_str()));
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return QImage();
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

int CeilNonNegative(double value) {
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0)) {
        return 0;
    }
    return static_cast<int>(std::ceil(value));
}

QRegion OpaqueRegion(const QImage& image, QSize area) {
    std::vector<QRect> runs;
    for (int y = 0; y < area.height(); ++y) {
        int start = -1;
        // Runs one step past the last column to close a run that reaches the right edge: in a row
        // of 5 with columns 1, 2 and 4 opaque, x = 5 ends the second run.
        for (int x = 0; x <= area.width(); ++x) {
            bool opaque = false;
            if (x < area.width()) {
                const bool readable = x < image.width() && y < image.height();
                opaque = !readable || qAlpha(image.pixel(x, y)) == 255;
            }
            if (opaque && start < 0) {
                start = x;
            } else if (!opaque && start >= 0) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    QRegion region;
    // setRects needs rectangles sorted by row, then column, without touching neighbours in a row;
    // the scan yields them that way.
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

QImage RescalePicture(const QImage& source, double width, double height) {
    const int w = CeilNonNegative(width), h = CeilNonNegative(height);
    if (w == 0 || h == 0) {
        return QImage();
    }
    // Without a source the result is a transparent picture of the asked size, so a replacement
    // that cannot be loaded makes that state invisible instead of failing.
    if (source.isNull()) {
        QImage empty(w, h, QImage::Format_ARGB32_Premultiplied);
        if (empty.isNull()) {
            throw CGLE(ui_errors::kSkinRescaleFailed, ENOMEM);
        }
        empty.fill(Qt::transparent);
        return empty;
    }
    QImage target =
        ResizeBicubic(source, QRectF(source.rect()), QSize(w, h), QSizeF(width, height));
    if (target.isNull()) {
        throw CGLE(ui_errors::kSkinRescaleFailed, ENOMEM);
    }
    return target;
}

void SkinImage::Bind(const std::string& configText, const std::string& pictureFolder) {
    // An entry such as button_red has to stand before button_red_p, whose name contains it and
    // would otherwise match first.
    const size_t at = configText.find(name);
    if (at == std::string::npos) {
        return;
    }
    found = true;
    std::vector<char> element(kMaxNameLength + 1, 0), file(kMaxNameLength + 1, 0);
    int px = 0, py = 0;
    // For "button_x: name = x.png, offset = (10, 20);" four fields are assigned. The limit of 249
    // leaves room for the closing zero in the 250-byte buffers.
    const int assigned =
        std::sscanf(configText.c_str() + at, "%249[^:]: name = %249[^,], offset = (%d, %d);",
                    element.data(), file.data(), &px, &py);
    filePath = pictureFolder + (assigned >= 2 ? file.data() : "");
    // An offset that does not match the pattern is taken as (0, 0); offsets are never negative.
    if (assigned < 4) {
        px = py = 0;
    }
    x = px < 0 ? 0 : px;
    y = py < 0 ? 0 : py;
}

namespace {
// "name@2x.png" beside "name.png": the same picture drawn at twice the size, used for scales
// above 1 so that the skin stays crisp.
std::string DoubleSizePath(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + "@2x";
    }
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}
}  // namespace

void SkinImage::Load(double scaleX, double scaleY) {
    QImage loaded = LoadPictureFile(filePath);
    x *= scaleX;
    y *= scaleY;
    // The size comes from the reference picture even when the larger one is used: 101 pixels at
    // 1.25 give 126.25, held in a bitmap 127 wide.
    width = loaded.width() * scaleX;
    height = loaded.height() * scaleY;
    if (scaleX == 1.0 && scaleY == 1.0) {
        bitmap = std::move(loaded);
        return;
    }
    // Above the reference size the twice-size picture is made smaller rather than the reference
    // one larger: edges and text stay crisp at every scale a dialog font gives.
    if (scaleX > 1.0 && scaleY > 1.0 && !loaded.isNull()) {
        QImage large = LoadPictureFile(DoubleSizePath(filePath));
        if (large.width() == 2 * loaded.width() && large.height() == 2 * loaded.height()) {
            loaded = std::move(large);
        }
    }
    bitmap = RescalePicture(loaded, width, height);
}

void SkinImage::Replace(const std::string& path) {
    filePath = path;
    // Needs Load first: with a size of 0 the result is a null bitmap.
    bitmap = RescalePicture(LoadPictureFile(filePath), width, height);
}

bool SkinImage::HitTest(int px, int py) const {
    if (!found) {
        return false;
    }
    const int left = CeilNonNegative(x), top = CeilNonNegative(y);
    if (px < left || px >= CeilNonNegative(x + width) || py < top ||
        py >= CeilNonNegative(y + height)) {
        return false;
    }
    const int bx = px - left, by = py - top;
    if (bx >= bitmap.width() || by >= bitmap.height()) {
        return true;  // a pixel that cannot be read counts as opaque
    }
    return qAlpha(bitmap.pixel(bx, by)) == 255;
}

}  // namespace zorvik
