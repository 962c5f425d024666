// The skin window (template 130): a frameless, translucent top-level window under the main
// dialog that shows the skin's background with its per-pixel alpha. Where no compositing manager
// blends it with the desktop (its transparent pixels would show black), the window is shaped to
// the picture's fully opaque pixels instead. It passes close requests on to the main dialog and
// hands the focus to it.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace zorvik {

class CSkinWindow : public QWidget {
    Q_OBJECT
public:
    CSkinWindow();

    // `systemClose` is the main dialog's answer to the window manager's close.
    void SetMainDialog(QWidget* dialog, std::function<void()> systemClose) {
        m_dialog = dialog;
        m_systemClose = std::move(systemClose);
    }
    // Shows `picture` (premultiplied alpha) as the window's whole content, resized to it.
    void UpdateLayered(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    // Whether the desktop blends the window's alpha; without, the window is shaped.
    void SetComposited(bool composited);
    bool Composited() const { return m_composited; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* m_dialog = nullptr;
    std::function<void()> m_systemClose;
    QImage m_picture;
    bool m_composited = true;

    void ApplyShape();
};

}  // namespace zorvik
