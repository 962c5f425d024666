// An owner-drawn picture control: paints a picture stretched over the whole control with
// high-quality bicubic resampling and source-over blending.
#pragma once

#include <QImage>
#include <QObject>

class QWidget;

namespace zorvik {

class CPictureControl : public QObject {
public:
    // Draws `picture` on `control` (nothing when the picture is null); the object is a child of
    // the control.
    static CPictureControl* Attach(QWidget* control, QImage picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPictureControl(QWidget* control, QImage picture);
    QImage m_picture;
    QImage m_scaled;  // the picture at the control's current size
};

// A picture file below the application folder ("art/tip.png"); a null image when the path cannot
// be built or the file cannot be read.
QImage LoadApplicationPicture(const char* relativePath);

}  // namespace zorvik
