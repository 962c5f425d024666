/*
 * Paints the newest frame centred on black and keeps the window title in step with the connection
 * and the picture. ShowFrame and SetConnected store the new state, rewrite the title and ask for a
 * repaint; paintEvent later draws from the stored state alone.
 */
#include "driver/view/view_window.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace zorvik::velmora {

namespace {

// A video camera on a dark tile: the window's icon, so that the viewer windows can be told from
// the others in a task bar.
QIcon ViewerIcon() {
    QPixmap pixmap(64, 64);
    // A new pixmap has undefined contents, so it is cleared before the rounded tile leaves its
    // corners uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(32, 40, 56));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    painter.setBrush(QColor(96, 165, 250));
    painter.drawRoundedRect(QRectF(10, 20, 32, 24), 5, 5);
    painter.drawPolygon(QPolygonF({QPointF(44, 32), QPointF(56, 22), QPointF(56, 42)}));
    painter.setBrush(QColor(232, 72, 85));
    painter.drawEllipse(QPointF(18, 27), 3, 3);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

ViewWindow::ViewWindow(QWidget* parent) : QWidget(parent) {
    resize(640, 480);
    setMinimumSize(160, 120);
    setWindowIcon(ViewerIcon());
    UpdateTitle();
}

void ViewWindow::ShowFrame(const QImage& image, quint64 count, bool fromProgram) {
    m_image = image;
    m_count = count;
    m_fromProgram = fromProgram;
    UpdateTitle();
    // This only schedules a paint, so when several frames arrive before it runs, the last one is
    // drawn.
    update();
}

void ViewWindow::SetConnected(bool connected) {
    // The last picture is kept when the connection is lost; only the title tells that it is no
    // longer live.
    m_connected = connected;
    UpdateTitle();
    update();
}

void ViewWindow::UpdateTitle() {
    if (!m_connected) {
        setWindowTitle(tr("velmora-view - waiting for velmorad"));
    } else if (m_image.isNull()) {
        setWindowTitle(tr("velmora-view - waiting for the camera"));
    } else {
        setWindowTitle(tr("velmora-view - %1x%2 - frame %3 - %4")
                           .arg(m_image.width())
                           .arg(m_image.height())
                           .arg(m_count)
                           .arg(m_fromProgram ? tr("processed by Zorvik") : tr("camera")));
    }
}

void ViewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, windowTitle());
        return;
    }
    // The frame fills one dimension and is centred in the other: 640x360 in a 640x480 window stays
    // 640x360 and starts at y = (480 - 360) / 2 = 60, with black bars above and below.
    const QSize shown = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

}  // namespace zorvik::velmora
