/*
 * Lays out two arrow buttons and turns their clicks into a signal with the current position and a
 * step, while the position itself changes only through SetPosition or SetRange.
 */
#include "zorvik/ui/up_down.h"

#include <QToolButton>
#include <algorithm>

namespace zorvik {

CUpDown::CUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { emit DeltaPos(m_position, +1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit DeltaPos(m_position, -1); });
}

// The position is fitted into the new range: 50 becomes 6 for a range of 0 to 6. `minimum` must
// not exceed `maximum`, as std::clamp requires.
void CUpDown::SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    SetPosition(m_position);
}

void CUpDown::SetPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void CUpDown::resizeEvent(QResizeEvent*) {
    // An odd height gives its spare pixel to the lower button: 21 splits into 10 and 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

CUpDown* CUpDown::Replace(QWidget& placeholder) {
    auto* control = new CUpDown(placeholder.parentWidget());
    control->setObjectName(placeholder.objectName());
    control->setGeometry(placeholder.geometry());
    control->setToolTip(placeholder.toolTip());
    // Pointers to the placeholder end here; a search by object name finds the new control.
    delete &placeholder;
    return control;
}

}  // namespace zorvik
