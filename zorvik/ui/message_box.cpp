#include "zorvik/ui/message_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace zorvik {

namespace {

// Between the box and its anchor.
constexpr int kAnchorGap = 4;
// How often, and how long, a shown box looks for the window manager's frame.
constexpr int kFrameLookMs = 25;
constexpr int kFrameLooks = 40;

QRect AreaOf(QRect anchor) {
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center()))
        return screen->availableGeometry();
    return PointerScreenArea();
}

}  // namespace

CMessageBox::CMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                         QMessageBox::StandardButtons buttons, QWidget* owner)
    : QMessageBox(icon, caption, text, buttons, owner) {
    m_frameWatch.setInterval(kFrameLookMs);
    connect(&m_frameWatch, &QTimer::timeout, this, &CMessageBox::PlaceWithFrame);
}

void CMessageBox::showEvent(QShowEvent* event) {
    // The base class sizes the box for its text; from then on the size stays.
    QMessageBox::showEvent(event);
    setFixedSize(size());
    if (PlacesItself()) {
        Place();
        m_frameLooks = 0;
        m_frameWatch.start();
    }
}

void CMessageBox::PlaceWithFrame() {
    // So that the frame, not only the box, keeps clear of the anchor and inside the area.
    const bool frameKnown = frameGeometry().size() != size();
    if (frameKnown)
        Place();
    if (frameKnown || ++m_frameLooks >= kFrameLooks || !isVisible())
        m_frameWatch.stop();
}

bool CMessageBox::PlacesItself() const {
    const bool ownerShown = parentWidget() && parentWidget()->window()->isVisible();
    return !m_anchor.isEmpty() || !ownerShown;
}

void CMessageBox::Place() {
    const QSize size = frameGeometry().size();
    if (!m_anchor.isEmpty())
        move(PlaceNear(m_anchor, size, AreaOf(m_anchor)));
    else
        move(PlaceNear(QRect(), size, PointerScreenArea()));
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

}  // namespace zorvik
