// velmora-view's window: shows the newest frame it has received, scaled to the window with its
// aspect kept, and says in its title what it shows.
#pragma once

#include <QImage>
#include <QWidget>

namespace zorvik::velmora {

class ViewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ViewWindow(QWidget* parent = nullptr);

    const QImage& CurrentImage() const { return m_image; }

public slots:
    void ShowFrame(const QImage& image, quint64 count, bool fromProgram);
    void SetConnected(bool connected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateTitle();

    QImage m_image;
    quint64 m_count = 0;
    bool m_fromProgram = false;
    bool m_connected = false;
};

}  // namespace zorvik::velmora
