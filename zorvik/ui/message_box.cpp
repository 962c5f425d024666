#include "zorvik/ui/message_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// Between the box and its anchor.
constexpr int kAnchorGap = 4;

QRect AreaOf(QRect anchor) {
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center()))
        return screen->availableGeometry();
    return PointerScreenArea();
}

}  // namespace

CMessageBox::CMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                         QMessageBox::StandardButtons buttons, QWidget* owner)
    : QMessageBox(icon, caption, text, buttons, owner) {}

void CMessageBox::showEvent(QShowEvent* event) {
    // The base class sizes the box for its text; from then on the size stays.
    QMessageBox::showEvent(event);
    setFixedSize(size());
    const bool ownerShown = parentWidget() && parentWidget()->window()->isVisible();
    if (!m_anchor.isEmpty())
        move(PlaceNear(m_anchor, frameGeometry().size(), AreaOf(m_anchor)));
    else if (!ownerShown)
        move(PlaceNear(QRect(), frameGeometry().size(), PointerScreenArea()));
}

QPoint PlaceNear(QRect anchor, QSize size, QRect area) {
    QPoint at;
    if (anchor.isEmpty()) {
        at = {area.x() + (area.width() - size.width()) / 2,
              area.y() + (area.height() - size.height()) / 2};
    } else {
        const bool upper = anchor.center().y() < area.center().y();
        const bool right = anchor.center().x() >= area.center().x();
        at.setY(upper ? anchor.bottom() + 1 + kAnchorGap
                      : anchor.top() - kAnchorGap - size.height());
        at.setX(right ? anchor.right() + 1 - size.width() : anchor.left());
    }
    // Inside the area; a box larger than the area keeps its top-left corner in it.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    return at;
}

QRect PointerScreenArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
