// CUpDown: an up-down control, two arrow buttons over a position in a range. A press on an
// arrow does not move the position itself: it reports the position and the step (+1 up, -1 down)
// with DeltaPos, and the owner decides the new position with SetPosition.
#pragma once

#include <QWidget>

class QToolButton;

namespace zorvik {

class CUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CUpDown(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    int Position() const { return m_position; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    QToolButton& UpButton() { return *m_up; }
    QToolButton& DownButton() { return *m_down; }

    // Puts an up-down control in the place of `placeholder` (same parent, geometry, name, tab
    // order position), deletes the placeholder and returns the control.
    static CUpDown* Replace(QWidget& placeholder);

signals:
    void DeltaPos(int position, int delta);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum = 0, m_maximum = 100, m_position = 0;
};

}  // namespace zorvik
