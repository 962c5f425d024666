/*
 * Builds a camera whose single frame is prepared once, in the constructor, and then handed out
 * again by NextFrame. The picture passes through Qt for scaling, centred cropping and conversion
 * to RGB, is turned into bottom-up BGR rows, and is converted to planar 4:2:0 if the format asks
 * for it.
 */
#include "driver/daemon/image_source.h"

#include <QImage>
#include <QString>
#include <stdexcept>
#include <vector>

#include "frame/layout_convert.h"

namespace zorvik::velmora {

ImageSource::ImageSource(const std::string& path, const FrameFormat& format)
    : m_path(path), m_format(format) {
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        throw std::runtime_error(path + ": not a picture that can be read");
    }
    const QSize size(static_cast<int>(format.width), static_cast<int>(format.height));
    // Expanding makes the picture cover the frame on both axes, so the crop below never needs
    // filling. For a 640x480 frame a 1000x1000 picture becomes 640x640, and 80 rows go at the top
    // and at the bottom.
    QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled = scaled
                 .copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                       size.width(), size.height())
                 .convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> bgr(size_t{format.width} * format.height * 3);
    for (uint32_t y = 0; y < format.height; ++y) {
        // Rows are fetched one by one because QImage pads each scan line to a multiple of four
        // bytes.
        const uchar* source = scaled.constScanLine(static_cast<int>(y));
        // The top picture row goes last in the buffer: with a height of 480, y = 0 fills row 479.
        uint8_t* row = bgr.data() + size_t{format.height - 1 - y} * format.width * 3;
        for (uint32_t x = 0; x < format.width; ++x) {
            row[x * 3] = source[x * 3 + 2];
            row[x * 3 + 1] = source[x * 3 + 1];
            row[x * 3 + 2] = source[x * 3];
        }
    }
    if (format.layout == kLayoutBgrBottomUp) {
        m_frame = FrameBytes(std::move(bgr));
    } else {
        std::vector<uint8_t> planar(format.length);
        BgrBottomUpToPlanar420(bgr.data(), format.width, format.height, planar.data());
        m_frame = FrameBytes(std::move(planar));
    }
}

std::string ImageSource::Describe() const {
    return "picture " + m_path + " " + std::to_string(m_format.width) + "x" +
           std::to_string(m_format.height) + " layout " + std::to_string(m_format.layout);
}

}  // namespace zorvik::velmora
