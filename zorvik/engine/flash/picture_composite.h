// Source-over compositing of a premultiplied picture, exact in integers.
#pragma once

#include <QImage>

namespace zorvik {

// Paints `source` (any format; converted to premultiplied ARGB) over `target` at (0, 0), per
// channel target = source + round(target * (255 - source alpha) / 255). `target` is RGB32 or
// (premultiplied) ARGB32; only the overlapping part changes.
void CompositeOver(QImage& target, const QImage& source);

}  // namespace zorvik
