/*
 * Holds the skin's picture and paints it unchanged, alpha included. A new picture or a change of
 * compositing goes through ApplyShape, which sets or clears the window mask from both values.
 * Close, activation and focus events are redirected once a main dialog has been set; before that
 * QWidget handles them as usual.
 */
#include "zorvik/ui/skin_window.h"

#include <QCloseEvent>
#include <QPainter>

#include "zorvik/ui/display.h"
#include "zorvik/ui/skin/skin_image.h"

namespace zorvik {

CSkinWindow::CSkinWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CSkinWindow::UpdateLayered(const QImage& picture) {
    m_picture = picture;
    ApplyShape();
    update();
}

void CSkinWindow::SetComposited(bool composited) {
    m_composited = composited;
    ApplyShape();
}

void CSkinWindow::ApplyShape() {
    if (m_composited || m_picture.isNull())
        clearMask();
    else
        ShapeWindow(*this, OpaqueRegion(m_picture, m_picture.size()));
}

void CSkinWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode overwrites old pixels with transparent ones; the default mode would blend them
    // and leave the old picture.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!m_picture.isNull())
        painter.drawImage(0, 0, m_picture);
}

bool CSkinWindow::event(QEvent* event) {
    if (m_dialog) {
        switch (event->type()) {
            case QEvent::Close:
                // The window manager's close of the skin window is the main dialog's.
                event->ignore();
                // A close made by the program itself is swallowed too, but without calling the
                // main dialog's answer.
                if (event->spontaneous() && m_systemClose)
                    m_systemClose();
                return true;
            case QEvent::WindowActivate:
            case QEvent::FocusIn:
                if (m_dialog->isVisible())
                    m_dialog->activateWindow();
                break;
            default:
                break;
        }
    }
    return QWidget::event(event);
}

}  // namespace zorvik
