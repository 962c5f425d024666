// Pictures kept for reuse: a draw step takes the frame-sized pictures it needs from the pool and
// gives them back when it ends, so while the frame size stays no picture memory is allocated
// again (nor touched by the system for the first time). A picture given back is kept only when
// nothing else shares its pixels; the pool holds at most a few, the ones given back last.
// Engine thread only.
#pragma once

#include <QImage>
#include <cstddef>
#include <deque>

namespace zorvik {

class CPicturePool {
public:
    static constexpr size_t kMaxKept = 8;

    // A picture of the size and format (72 dots per inch, pixels undefined): a kept one when
    // there is one, else a new one (null when the memory could not be had).
    QImage Take(int width, int height, QImage::Format format);
    // Keeps `picture` for a later Take, unless it is null or shared.
    void Give(QImage&& picture);

    size_t Kept() const { return m_kept.size(); }

private:
    std::deque<QImage> m_kept;  // the last given back at the end
};

}  // namespace zorvik
