/*
 * Paints a picture in place of a control's own drawing, through an event filter on that control,
 * and loads such pictures from the application folder. The scaled copy is kept between paints.
 */
#include "zorvik/ui/dialogs/picture_control.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "common/app_paths.h"
#include "zorvik/engine/draw/bicubic.h"

namespace zorvik {

CPictureControl* CPictureControl::Attach(QWidget* control, QImage picture) {
    return new CPictureControl(control, std::move(picture));
}

CPictureControl::CPictureControl(QWidget* control, QImage picture)
    : QObject(control), m_picture(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
    control->installEventFilter(this);
    control->update();
}

bool CPictureControl::eventFilter(QObject* watched, QEvent* event) {
    // Without a picture the event passes on and the control draws itself as usual.
    if (event->type() != QEvent::Paint || m_picture.isNull()) {
        return false;
    }
    auto* control = static_cast<QWidget*>(watched);
    const QSize size = control->size();
    // Bicubic resizing is costly, so it runs just when the control's size differs from the cached
    // copy's; an empty size is skipped.
    if (m_scaled.size() != size && !size.isEmpty()) {
        m_scaled = ResizeBicubic(m_picture, QRectF(m_picture.rect()), size, QSizeF(size));
    }
    QPainter painter(control);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, m_scaled);
    return true;
}

QImage LoadApplicationPicture(const char* relativePath) {
    const std::optional<std::u16string> path =
        CalcApplicationPath(QString::fromUtf8(relativePath).toStdU16String());
    if (!path) {
        return QImage();
    }
    return QImage(QString::fromStdU16String(*path));
}

}  // namespace zorvik
