// The desktop behind the screenshots of docs/screenshots: a diagonal blue-to-sand gradient.
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace zorvik {

inline QImage Wallpaper(QSize size, QImage::Format format) {
    QImage image(size, format);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(94, 129, 172));
    gradient.setColorAt(1, QColor(197, 166, 140));
    painter.fillRect(image.rect(), gradient);
    return image;
}

}  // namespace zorvik
