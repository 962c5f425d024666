/*
 * Recycles pictures through a short queue: Give appends at the back and drops the front one past
 * the limit, while Take searches from the back and otherwise makes a new picture.
 */
#include "zorvik/engine/draw/picture_pool.h"

#include "zorvik/engine/draw/frame_convert.h"

namespace zorvik {

QImage CPicturePool::Take(int width, int height, QImage::Format format) {
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->width() == width && it->height() == height && it->format() == format) {
            QImage picture = std::move(*it);
            // A reverse iterator's base lies one element further on, hence the std::next.
            m_kept.erase(std::next(it).base());
            return picture;
        }
    }
    return MakeCanvasImage(width, height, format);
}

void CPicturePool::Give(QImage&& picture) {
    if (picture.isNull() || !picture.isDetached()) {
        picture = QImage();
        return;
    }
    m_kept.push_back(std::move(picture));
    picture = QImage();
    if (m_kept.size() > kMaxKept) {
        m_kept.pop_front();
    }
}

}  // namespace zorvik
