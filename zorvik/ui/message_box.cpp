#include "zorvik/ui/message_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "zorvik/ui/window_frame.h"

namespace zorvik {

namespace {

// Between the box and its anchor.
constexpr int kAnchorGap = 4;
// How often a shown box looks at the window manager's frame; how long it waits for one at all
// (a machine under load frames a window late; without a window manager none comes); and for how
// many looks the frame must keep its size before the box stops looking.
constexpr int kFrameLookMs = 25;
constexpr int kFrameLooks = 120;
constexpr int kSteadyFrameLooks = 8;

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
        Place(frameGeometry().size());
        m_frameLooks = 0;
        m_steadyFrameLooks = 0;
        m_placedFrame = QSize();
        m_frameWatch.start();
    }
}

void CMessageBox::PlaceWithFrame() {
    // So that the frame, not only the box, keeps clear of the anchor and inside the area. A frame
    // is one once it surrounds the box: while the window manager builds it, it is a window of
    // 1 x 1 at the box's corner. On X11 the server is asked: Qt's own idea of the frame may be
    // the unfinished one, or none, for as long as the box is shown. Whenever the frame's size
    // changes the box is placed again.
    const std::optional<QRect> server = ServerFrame(*this);
    const QRect frame = server ? *server : frameGeometry();
    const QRect box = server ? ServerGeometry(*this) : geometry();
    const bool framed = frame.size() != box.size() && frame.contains(box);
    if (framed && frame.size() != m_placedFrame) {
        m_placedFrame = frame.size();
        m_steadyFrameLooks = 0;
        // move() takes the frame's place by Qt's idea of where the box sits in its frame.
        const QPoint qtInset = geometry().topLeft() - frameGeometry().topLeft();
        const QPoint inset = box.topLeft() - frame.topLeft();
        Place(frame.size(), inset - qtInset);
    } else if (framed) {
        ++m_steadyFrameLooks;
    }
    ++m_frameLooks;
    const bool settled = m_steadyFrameLooks >= kSteadyFrameLooks;
    const bool noFrame = m_placedFrame.isEmpty() && m_frameLooks >= kFrameLooks;
    if (settled || noFrame || !isVisible())
        m_frameWatch.stop();
}

bool CMessageBox::PlacesItself() const {
    const bool ownerShown = parentWidget() && parentWidget()->window()->isVisible();
    return !m_anchor.isEmpty() || !ownerShown;
}

void CMessageBox::Place(QSize frameSize, QPoint correction) {
    const QRect area = m_anchor.isEmpty() ? PointerScreenArea() : AreaOf(m_anchor);
    move(PlaceNear(m_anchor, frameSize, area) + correction);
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
