// The frame delays of a GIF file as the file states them. Qt's reader reports a delay of 0 or 1
// hundredths as 100 ms; the animation rules need the stated values (0 marks an untimed picture).
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace zorvik {

// One delay per image, in hundredths of a second (0 where an image has no control block), or
// nothing when `file` is not a well-formed GIF block sequence. Only the block structure is read.
std::optional<std::vector<int>> ReadGifFrameDelays(const QByteArray& file);

}  // namespace zorvik
